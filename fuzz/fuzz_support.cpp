/*
 * Shared helpers for the fuzz targets. Input bytes are taken through a fuzz_input cursor that
 * reads zeros past the end, so every byte string decodes to some FAT12 image, tile sheets, map
 * record or map choice. fuzz_base_image builds a disk image whose SUB and DEEP folders link back
 * to each other, and fuzz_region_span maps a volume region to its byte span.
 * fuzz_costly_path_picked limits how often the slow checks run. Outputs go to a per-process
 * scratch folder, through a 1 MiB pipe where one can be made, and fuzz_fail aborts so the fuzzer
 * records the input.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>

#include "bytes/little_endian.h"
#include "fat12_builder.h"
#include "tiles/bitmap_tiles.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr fat12_layout layouts[fuzz_layout_count] = {
    fat12_layout::sectors_1232, fat12_layout::sectors_1440, fat12_layout::sectors_1280};

constexpr int sheet_bit_counts[] = {1, 4, 8, 16, 24, 32};

// Reads the little-endian 16-bit first-cluster field of the root directory entry at index.
uint32_t root_entry_cluster(const bytes& image, fat12_layout layout, uint32_t index) {
    return load_le16(image.data() + fat12_root_entry_offset(layout, index) +
                     fat_entry_cluster_offset);
}

// Space for count items of the given size from malloc, or null.
template <typename T>
T* allocate(size_t count) {
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

std::string scratch_folder;

void remove_scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_folder, ignored);
}

}  // namespace

// Each byte is the top 8 bits of a 32-bit state advanced once per byte, so the same count and seed
// always give the same bytes.
std::vector<uint8_t> fuzz_pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> data(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

uint8_t fuzz_take_byte(fuzz_input* input) {
    // Past the end it yields 0 without advancing, so a short input reads as if padded with zeros.
    return input->used < input->size ? input->data[input->used++] : 0;
}

uint32_t fuzz_take_le32(fuzz_input* input) {
    uint8_t field[4];
    fuzz_take_bytes(input, field, sizeof field);
    return load_le32(field);
}

// Copies what is left, up to count, and zero-fills the rest; for example, with 2 bytes left and
// count 4, it copies 2, zeroes 2 and advances used by 2.
void fuzz_take_bytes(fuzz_input* input, uint8_t* out, size_t count) {
    const size_t taken = count < fuzz_bytes_left(input) ? count : fuzz_bytes_left(input);
    if (taken > 0)
        std::memcpy(out, input->data + input->used, taken);
    std::memset(out + taken, 0, count - taken);
    input->used += taken;
}

size_t fuzz_bytes_left(const fuzz_input* input) {
    return input->size - input->used;
}

std::vector<uint8_t> fuzz_base_image(int layout_index) {
    const fat12_layout layout = layouts[layout_index];
    const uint32_t cluster_bytes = fat12_geometry_of(layout).cluster_bytes();
    const std::vector<fat12_file> files = {
        {"MAP.DAT", fuzz_pattern(5000, 1)},    {"HEAP.DAT", fuzz_pattern(1100, 2)},
        {"U2TILE.BIN", fuzz_pattern(1536, 3)}, {"u2tile.bi1", fuzz_pattern(512, 4)},
        {"U2TILE.BI2", fuzz_pattern(700, 5)},  {"SUB", bytes(cluster_bytes)},
        {"DEEP", bytes(cluster_bytes)},        {"INNER.TXT", fuzz_pattern(40, 6)},
    };
    bytes image = build_fat12_image(layout, files, fuzz_header_offset);
    // Indexes 5, 6 and 7 are the positions of SUB, DEEP and INNER.TXT in the list above; their
    // clusters are reused when the entries are rewritten.
    const uint32_t sub = root_entry_cluster(image, layout, 5);
    const uint32_t deep = root_entry_cluster(image, layout, 6);
    const uint32_t inner = root_entry_cluster(image, layout, 7);
    // SUB stays in the root but is rewritten with attribute 0x10, the value the folder entries
    // below carry.
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 5), "SUB        ", 0x10, sub,
                    cluster_bytes);
    // DEEP and INNER.TXT move from the root into the folders.
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 6),
                    "\xE5"
                    "EEP       ",
                    0x10, deep, 0);
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 7),
                    "\xE5"
                    "NNER   TXT",
                    0x20, inner, 40);
    uint8_t* sub_entries = image.data() + fat12_cluster_offset(layout, sub);
    // The "." entry points at SUB itself; ".." has cluster 0, which FAT uses for the root.
    fat12_put_entry(sub_entries, ".          ", 0x10, sub, 0);
    fat12_put_entry(sub_entries + 32, "..         ", 0x10, 0, 0);
    fat12_put_entry(sub_entries + 64, "DEEP       ", 0x10, deep, cluster_bytes);
    uint8_t* deep_entries = image.data() + fat12_cluster_offset(layout, deep);
    fat12_put_entry(deep_entries, "INNER   TXT", 0x20, inner, 40);
    // MORE points back at SUB, so walking SUB, then DEEP, then MORE returns to SUB: a folder cycle
    // for the reader to cope with.
    fat12_put_entry(deep_entries + 32, "MORE       ", 0x10, sub, 64);
    return image;
}

// Returns the byte offset and length of one region. For example, with root_dir_sector 19,
// data_start_sector 33 and 512-byte sectors, the root directory spans 14 * 512 = 7168 bytes.
fuzz_span fuzz_region_span(const fat_volume* volume, fuzz_region region) {
    const fat_geometry& g = volume->geometry;
    int32_t first = 0;
    // The defaults give the boot sector region: from sector 0 up to the first FAT.
    int32_t end = g.fat_start_sector;
    switch (region) {
        case fuzz_region::boot_sector:
            break;
        case fuzz_region::fats:
            first = g.fat_start_sector;
            end = g.root_dir_sector;
            break;
        case fuzz_region::root_directory:
            first = g.root_dir_sector;
            end = g.data_start_sector;
            break;
        case fuzz_region::data_area:
            first = g.data_start_sector;
            end = g.total_sectors;
            break;
    }
    return {fat_sector_offset(volume, first),
            static_cast<size_t>(end - first) * static_cast<size_t>(g.bytes_per_sector)};
}

// One description byte sets the layout. Bits 0-1 give the tile width less one, bits 2-3 the height
// less one, bits 4-6 the bit count, and bit 7 set means no mask sheet. For example, 0x25 gives 2 x
// 2 tiles of 8 bits with masks. Returns false only when an allocation fails.
bool fuzz_take_sheets(fuzz_input* input, tile_sheet* shapes, tile_sheet* masks) {
    const uint8_t description = fuzz_take_byte(input);
    shapes->tile_width = (description & 3) + 1;
    shapes->tile_height = (description >> 2 & 3) + 1;
    shapes->tiles_per_row = sheet_tiles_per_row;
    shapes->tile_rows = sheet_tile_rows;
    // The index 0-7 is taken modulo 6, so 6 and 7 pick 1 and 4 bits again, and those two counts
    // come up twice as often.
    shapes->bit_count = sheet_bit_counts[(description >> 4 & 7) % std::size(sheet_bit_counts)];
    // Rounds up: 1, 4 and 8 bits take one byte, 16 take two, 24 three, 32 four.
    shapes->bytes_per_pixel = (shapes->bit_count + 7) / 8;
    const size_t pixels = size_t{sheet_tiles_per_row} * sheet_tile_rows *
                          static_cast<size_t>(shapes->tile_width * shapes->tile_height);

    if (shapes->bit_count <= 8) {
        // An indexed sheet gets the full 2^bits palette, filled from the input.
        const size_t entries = size_t{1} << shapes->bit_count;
        shapes->palette = allocate<palette_entry>(entries);
        if (shapes->palette == nullptr)
            return false;
        fuzz_take_bytes(input, reinterpret_cast<uint8_t*>(shapes->palette),
                        entries * sizeof(palette_entry));
    }
    const size_t shape_bytes = pixels * static_cast<size_t>(shapes->bytes_per_pixel);
    shapes->pixels = allocate<uint8_t>(shape_bytes);
    if (shapes->pixels == nullptr)
        return false;
    fuzz_take_bytes(input, shapes->pixels, shape_bytes);
    // The readers give an indexed picture one byte a pixel, each an index of its palette.
    if (shapes->bit_count < 8) {
        const auto index_mask = static_cast<uint8_t>((1u << shapes->bit_count) - 1);
        for (size_t i = 0; i < shape_bytes; ++i) shapes->pixels[i] &= index_mask;
    }

    // Returns with the mask sheet untouched, so the caller sees whatever it held before.
    if ((description & 0x80) != 0)
        return true;
    *masks = tile_sheet{shapes->tile_width,
                        shapes->tile_height,
                        shapes->tiles_per_row,
                        shapes->tile_rows,
                        1,
                        1,
                        nullptr,
                        nullptr};
    masks->palette = allocate<palette_entry>(std::size(bitmap_mask_palette));
    masks->pixels = allocate<uint8_t>(pixels);
    if (masks->palette == nullptr || masks->pixels == nullptr)
        return false;
    std::memcpy(masks->palette, bitmap_mask_palette, sizeof bitmap_mask_palette);
    fuzz_take_bytes(input, masks->pixels, pixels);
    // Keeps only bit 0, so each mask pixel is 0 or 1.
    for (size_t i = 0; i < pixels; ++i) masks->pixels[i] &= 1;
    return true;
}

void fuzz_take_map_record(fuzz_input* input, map_record* record) {
    fuzz_take_bytes(input, record->tiles, sizeof record->tiles);
    fuzz_take_bytes(input, record->npcs, sizeof record->npcs);
}

// Builds a record that needs no input: tiles from a pattern seeded by the row, and NPCs zeroed or
// taken from the fixed table.
void fuzz_import_record(int row, map_record* record) {
    const std::vector<uint8_t> pattern =
        fuzz_pattern(sizeof record->tiles + sizeof record->npcs, 700 + static_cast<uint32_t>(row));
    std::memcpy(record->tiles, pattern.data(), sizeof record->tiles);
    std::memset(record->npcs, 0, sizeof record->npcs);
    const map_entry& entry = map_catalogue[row];
    if (entry.fixed_npcs != 0)
        std::memcpy(record->npcs, fixed_npc_table, sizeof fixed_npc_table);
    // Only maps with a heap offset get pattern NPCs; these overwrite every slot, including any
    // fixed table just copied.
    if (entry.heap_offset < 0)
        return;
    const uint8_t* bytes = pattern.data() + sizeof record->tiles;
    for (int slot = 0; slot < npc_entry_count; ++slot) {
        uint8_t* npc = record->npcs + slot * npc_entry_size;
        std::memcpy(npc, bytes + slot * npc_entry_size, npc_entry_size);
        // The moduli keep x below 70 and y below 66, and an odd tile byte becomes 0.
        npc[npc_entry_x] %= 70;
        npc[npc_entry_y] %= 66;
        if (npc[npc_entry_tile] % 2 != 0)
            npc[npc_entry_tile] = 0;
    }
}

// Describes 32 x 32 tiles of 4 bits but allocates no palette or pixels; the caller must supply
// them.
tile_sheet fuzz_import_sheet() {
    tile_sheet sheet{};
    sheet.tile_width = 32;
    sheet.tile_height = 32;
    sheet.tiles_per_row = sheet_tiles_per_row;
    sheet.tile_rows = sheet_tile_rows;
    sheet.bit_count = 4;
    sheet.bytes_per_pixel = 1;
    return sheet;
}

fuzz_map_case fuzz_take_map_choice(fuzz_input* input) {
    fuzz_map_case taken;
    taken.flags = fuzz_take_byte(input);
    // The modulo lets any byte pick a valid catalogue row.
    taken.row = fuzz_take_byte(input) % map_count;
    // Flag bits 0, 1 and 2 become the three options in that order.
    taken.options = {(taken.flags & 1) != 0, (taken.flags & 2) != 0, (taken.flags & 4) != 0};
    return taken;
}

void fuzz_take_map_body(fuzz_input* input, map_record* record, tile_sheet* shapes,
                        tile_sheet* masks) {
    fuzz_take_map_record(input, record);
    if (!fuzz_take_sheets(input, shapes, masks))
        fuzz_fail("no memory for the sheets");
}

uint64_t fuzz_input_hash(const uint8_t* data, size_t size) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(data), size));
}

// Each part tests its own 16-bit slice of the hash, so the parts of one input are picked
// independently. For example, with odds 3 a slice of 6 is picked and 7 is not.
bool fuzz_costly_path_picked(uint64_t hash, uint64_t odds, int part) {
    if ((hash >> (16 * part)) % odds != 0)
        return false;
    // The inputs and parts picked last, oldest overwritten first.
    static uint64_t recent[4096];
    static size_t next = 0;
    const uint64_t key = hash + static_cast<uint64_t>(part) + 1;  // never the empty slot's 0
    // An input and part picked among the last 4096 picks is refused, so a fuzzer replaying the
    // same input does not pay for the slow path again.
    if (std::find(std::begin(recent), std::end(recent), key) != std::end(recent))
        return false;
    recent[next] = key;
    next = (next + 1) % std::size(recent);
    return true;
}

// Made once and cached. /dev/shm is preferred when it is writable, the folder is removed at exit,
// and a failure to make it aborts.
const std::string& fuzz_scratch_folder() {
    if (!scratch_folder.empty())
        return scratch_folder;
    std::string folder_template =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vornakest-fuzz-XXXXXX";
    if (mkdtemp(folder_template.data()) == nullptr)
        fuzz_fail("cannot make the scratch folder");
    scratch_folder = folder_template;
    std::atexit(remove_scratch_folder);
    return scratch_folder;
}

void fuzz_make_output(const char* name, fuzz_output* output) {
    output->path = fuzz_scratch_folder() + "/" + name;
    // A pipe_fd of -1 means the output is an ordinary file at path.
    output->pipe_fd = -1;
#ifdef F_SETPIPE_SZ
    // A writer would wait for ever on a full pipe: only a pipe that holds 1 MiB is used.
    constexpr int pipe_bytes = 1 << 20;
    if (mkfifo(output->path.c_str(), 0600) == 0) {
        // Non-blocking, so the open returns before any writer has opened the pipe.
        const int fd = open(output->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && fcntl(fd, F_SETPIPE_SZ, pipe_bytes) >= pipe_bytes) {
            output->pipe_fd = fd;
            return;
        }
        if (fd >= 0)
            close(fd);
        // Falls back to a regular file when the pipe cannot hold 1 MiB, so the name is free for
        // the writer to create.
        unlink(output->path.c_str());
    }
#endif
}

void fuzz_read_output(fuzz_output* output) {
    output->bytes.clear();
    const int fd =
        output->pipe_fd >= 0 ? output->pipe_fd : open(output->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fuzz_fail("a written file cannot be opened");
    uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // An emptied pipe whose writer has closed it reads as its end, as a file does.
        if (got == 0 || (got < 0 && errno == EAGAIN))
            break;
        if (got < 0)
            fuzz_fail("a written file cannot be read");
        output->bytes.insert(output->bytes.end(), chunk, chunk + got);
    }
    // Only the file descriptor is closed; the pipe stays open for the next output.
    if (fd != output->pipe_fd)
        close(fd);
}

void silence_stdout() {
    // Setting FUZZ_SHOW_OUTPUT leaves stdout as it is for debugging.
    if (std::getenv("FUZZ_SHOW_OUTPUT") != nullptr)
        return;
    // Flushed first, so text already buffered reaches the original stdout before the redirect.
    std::fflush(stdout);
    const int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0) {
        dup2(null_device, STDOUT_FILENO);
        close(null_device);
    }
}

void fuzz_fail(const char* what) {
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    // Aborting, rather than returning, makes the fuzzer record the input as a crash.
    std::abort();
}
