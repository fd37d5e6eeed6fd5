/*
 * Recognises a floppy disk image from its bytes and describes it as a disk_container: a geometry
 * plus, for each sector, whether its bytes are stored at a file offset, filled with one byte, or
 * missing. recognise tries the containers in a fixed order: magic strings, then header fields,
 * track maps and finally the file size alone; an image matching none gets a message listing the
 * accepted sizes. NFD, FDD and D88 go through a record reader and place_sector_records; the others
 * go through set_contiguous, which read_track_map thins out for partly stored tracks. Afterwards
 * disk_container_copy_linear lays the sectors out, disk_container_require refuses needed missing
 * ones, and disk_container_free releases the table.
 */
#include "disk/disk_container.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "bytes/little_endian.h"
#include "disk/disk_container_records.h"
#include "platform/platform.h"
#include "platform/shown_text.h"

namespace {

struct container_names {
    container_kind kind;
    const char* name;   // as --container takes it
    const char* title;  // as the messages print it
};

// Both NFD revisions share the name nfd, so container_kind_parse, which takes the first match,
// yields nfd0; the titles tell the two apart in messages.
constexpr container_names names[] = {
    {container_kind::plain, "plain", "plain"}, {container_kind::fdi, "fdi", "FDI"},
    {container_kind::hdm, "hdm", "HDM"},       {container_kind::d88, "d88", "D88"},
    {container_kind::nfd0, "nfd", "NFD r0"},   {container_kind::nfd1, "nfd", "NFD r1"},
    {container_kind::fdd, "fdd", "FDD"},       {container_kind::dcp, "dcp", "DCP"},
    {container_kind::dip, "dip", "DIP"},       {container_kind::dim, "dim", "DIM"},
};

// File name endings and the container they name.
struct container_extension {
    const char* extension;
    container_kind kind;
};
// container_kind_of_extension matches these against the whole text from the last dot, ignoring
// case.
constexpr container_extension extensions[] = {
    {".fdi", container_kind::fdi},  {".hdm", container_kind::hdm}, {".hd5", container_kind::hdm},
    {".hd4", container_kind::hdm},  {".dd6", container_kind::hdm}, {".dd9", container_kind::hdm},
    {".xdf", container_kind::hdm},  {".img", container_kind::hdm}, {".d88", container_kind::d88},
    {".d98", container_kind::d88},  {".88d", container_kind::d88}, {".d77", container_kind::d88},
    {".nfd", container_kind::nfd0}, {".fdd", container_kind::fdd}, {".dcp", container_kind::dcp},
    {".dcu", container_kind::dcp},  {".dip", container_kind::dip}, {".dim", container_kind::dim},
};

// The media of PC-98 floppies whose raw sectors a container may hold.
struct floppy_medium {
    int32_t cylinders, heads, sectors_per_track, bytes_per_sector;
    uint32_t raw_bytes() const {
        // The product is formed in int32_t; the largest listed medium gives 80 * 2 * 18 * 512 =
        // 1,474,560, far within its range.
        return static_cast<uint32_t>(cylinders * heads * sectors_per_track * bytes_per_sector);
    }
};
// Order matters. media[0] is the 2HD geometry that DIM and DIP assume, and print_unrecognised
// lists sizes and tries headers in this order. The five raw sizes are distinct, so a size names at
// most one medium.
constexpr floppy_medium media[] = {
    {77, 2, 8, 1024},  // 2HD, 1,261,568 bytes
    {80, 2, 9, 512},   // 2DD 720 KB
    {80, 2, 8, 512},   // 2DD 640 KB
    {80, 2, 15, 512},  // 2HC 1.2 MB
    {80, 2, 18, 512},  // 2HQ 1.44 MB
};

const floppy_medium* medium_of_raw_size(uint64_t size) {
    for (const floppy_medium& medium : media) {
        if (medium.raw_bytes() == size)
            return &medium;
    }
    return nullptr;
}

// FDI header fields.
constexpr size_t fdi_header_size_offset = 0x08;
constexpr size_t fdi_sector_size_offset = 0x10;
constexpr size_t fdi_sectors_offset = 0x14;
constexpr size_t fdi_heads_offset = 0x18;
constexpr size_t fdi_cylinders_offset = 0x1C;
// The last field read ends at 0x1C + 4 = 0x20, so a shorter file or declared header cannot hold
// the geometry.
constexpr size_t fdi_minimum_header = 0x20;
// The header older FDI writers leave in front of the sectors, contents unexamined.
constexpr uint32_t fdi_usual_header = 4096;

constexpr size_t dip_header_size = 0x100;
// DIP is recognised by this size alone: 256 + 1,261,568 = 1,261,824 bytes.
constexpr uint64_t dip_file_size = dip_header_size + 1261568;

// DCP and DIM: a media byte, one byte per track slot (1 = stored), then the stored tracks.
constexpr size_t track_map_offset = 0x01;
// The map holds one byte per slot from 0x01; the largest DCP medium has 80 * 2 = 160 slots, ending
// at 0xA0, before the data.
constexpr size_t dcp_data_offset = 0xA2;
constexpr size_t dim_magic_offset = 0xAB;
// A 2HD map of 77 * 2 = 154 slots ends at 0x9A, before the magic at 0xAB. recognise requires 0x100
// bytes, so both lie within the file.
constexpr size_t dim_data_offset = 0x100;
constexpr char dim_magic[] = "DIFC HEADER";

struct dcp_medium {
    uint8_t type;
    floppy_medium medium;
};
// The type byte at offset 0 picks the geometry; the five values are distinct, so at most one entry
// matches a file.
constexpr dcp_medium dcp_media[] = {
    {0x01, {77, 2, 8, 1024}}, {0x02, {80, 2, 15, 512}}, {0x03, {80, 2, 18, 512}},
    {0x04, {80, 2, 8, 512}},  {0x05, {80, 2, 9, 512}},
};

bool starts_with(const uint8_t* file, size_t size, size_t at, const char* magic) {
    const size_t length = std::strlen(magic);
    // The bound is summed in 64 bits, so a magic that would run past the end fails before memcmp
    // reads.
    return static_cast<uint64_t>(at) + length <= size && std::memcmp(file + at, magic, length) == 0;
}

// Sets the geometry and allocates every sector as stored, in linear order from data_offset.
int set_contiguous(disk_container* container, container_kind kind, const floppy_medium& medium,
                   uint32_t data_offset) {
    container->kind = kind;
    container->cylinders = medium.cylinders;
    container->heads = medium.heads;
    container->sectors_per_track = medium.sectors_per_track;
    container->bytes_per_sector = medium.bytes_per_sector;
    // On failure the kind and geometry are already set but no sectors exist; each caller then
    // frees the container or returns the failure upward.
    if (allocate_container_sectors(container) < 0)
        return -1;
    container->contiguous = true;
    container->data_offset = data_offset;
    for (int32_t i = 0; i < container->sector_count; ++i) {
        container->sectors[i].source = sector_source::stored;
        // Sector i starts i whole sectors behind data_offset. For DIP, sector 5 of 2HD lies at 256
        // + 5 * 1024 = 5,376.
        container->sectors[i].offset =
            data_offset + static_cast<uint32_t>(i) * static_cast<uint32_t>(medium.bytes_per_sector);
    }
    container->missing_count = 0;
    return 0;
}

// FDI with its geometry fields filled and consistent with the file's size; geometry within
// what a floppy can be. Everything is summed and multiplied in 64 bits.
bool read_filled_fdi(const uint8_t* file, size_t size, floppy_medium* medium,
                     uint32_t* header_size) {
    if (size < fdi_minimum_header)
        return false;
    const uint64_t header = load_le32(file + fdi_header_size_offset);
    const uint64_t sector_size = load_le32(file + fdi_sector_size_offset);
    const uint64_t sectors = load_le32(file + fdi_sectors_offset);
    const uint64_t heads = load_le32(file + fdi_heads_offset);
    const uint64_t cylinders = load_le32(file + fdi_cylinders_offset);
    // x & (x - 1) clears the lowest set bit, so it is zero only for a power of two; only such
    // sizes from 128 to 16384 pass.
    const bool power_of_two =
        sector_size >= 128 && sector_size <= 16384 && (sector_size & (sector_size - 1)) == 0;
    if (header < fdi_minimum_header || header > size || !power_of_two || sectors < 1 ||
        sectors > 255 || heads < 1 || heads > 2 || cylinders < 1 || cylinders > 127)
        return false;
    // With the bounds above the product stays below 2^31, and the header plus all sectors must
    // equal the file exactly. Example: a 2HD FDI with a 4096-byte header is 4096 + 1024 * 8 * 2 *
    // 77 = 1,265,664 bytes.
    if (header + sector_size * sectors * heads * cylinders != size)
        return false;
    *medium = {static_cast<int32_t>(cylinders), static_cast<int32_t>(heads),
               static_cast<int32_t>(sectors), static_cast<int32_t>(sector_size)};
    *header_size = static_cast<uint32_t>(header);
    return true;
}

// D88 by structure: a known media byte, and the first track slot pointing just behind a header
// of one of the two table lengths (every bootable disk has track 0).
bool looks_like_d88(const uint8_t* file, size_t size) {
    // A first track at 0x2A0 or beyond implies at least that many header bytes, so shorter files
    // are refused before any field is read.
    if (size < 0x2A0)
        return false;
    const uint8_t media_byte = file[0x1B];
    const uint32_t first_track = load_le32(file + 0x20);
    return (media_byte == 0x00 || media_byte == 0x10 || media_byte == 0x20 || media_byte == 0x30 ||
            media_byte == 0x40) &&
           (first_track == 0x2A0 || first_track == 0x2B0) && load_le32(file + 0x1C) >= 0x2A0;
}

// DCP and DIM: the tracks stored follow the header in slot order. Either every slot of the
// medium is stored (size matches all of them), or those the map marks 1. Sets up the sectors,
// or returns 1 when the size matches neither.
int read_track_map(const uint8_t* file, size_t size, size_t data_offset, container_kind kind,
                   const floppy_medium& medium, disk_container* container) {
    const int32_t slots = medium.cylinders * medium.heads;
    const uint64_t track_bytes = static_cast<uint64_t>(medium.sectors_per_track) *
                                 static_cast<uint64_t>(medium.bytes_per_sector);
    int32_t marked = 0;
    for (int32_t slot = 0; slot < slots; ++slot)
        marked += file[track_map_offset + static_cast<size_t>(slot)] == 1 ? 1 : 0;
    const bool full = size == data_offset + track_bytes * static_cast<uint64_t>(slots);
    // A 2HD DIM of all 154 tracks of 8 * 1024 bytes is 256 + 154 * 8192 = 1,261,824 bytes; with
    // 150 marked it is 256 + 150 * 8192 = 1,229,056. When every slot is marked, the two sizes
    // agree and the full case is taken.
    if (!full && size != data_offset + track_bytes * static_cast<uint64_t>(marked))
        return 1;
    if (set_contiguous(container, kind, medium, static_cast<uint32_t>(data_offset)) < 0)
        return -1;
    // A full-size file is read as every track stored, whatever its map says.
    if (full)
        return 0;
    container->contiguous = false;
    uint32_t offset = static_cast<uint32_t>(data_offset);
    // Stored tracks follow one another from data_offset in slot order, overwriting the offsets
    // set_contiguous gave. Sectors of unstored slots go back to missing.
    for (int32_t slot = 0; slot < slots; ++slot) {
        const bool stored = file[track_map_offset + static_cast<size_t>(slot)] == 1;
        for (int32_t r = 0; r < medium.sectors_per_track; ++r) {
            // A slot is cylinder * heads + head, so its sectors start at slot * sectors_per_track,
            // the same order the messages decode.
            container_sector& sector = container->sectors[slot * medium.sectors_per_track + r];
            if (stored) {
                sector.offset = offset;
                offset += static_cast<uint32_t>(medium.bytes_per_sector);
            } else {
                sector.source = sector_source::missing;
                ++container->missing_count;
            }
        }
    }
    return 0;
}

// Prints "1,261,568".
void print_grouped(uint64_t value) {
    // Each lower group is zero-padded to three digits: 1261568 recurses to 1261 and then to 1,
    // printing 1, then ,261, then ,568.
    if (value >= 1000) {
        print_grouped(value / 1000);
        std::printf(",%03u", static_cast<unsigned>(value % 1000));
    } else {
        std::printf("%u", static_cast<unsigned>(value));
    }
}

void print_unrecognised(size_t size, const char* name) {
    std::printf("unsupported image '%s'\n", name);
    std::putchar('(');
    print_grouped(size);
    std::fputs(" bytes: not NFD, FDD, DIM, FDI, D88, DIP or DCP, nor a raw disk of ", stdout);
    for (size_t i = 0; i < std::size(media); ++i) {
        if (i > 0)
            std::fputs(i + 1 == std::size(media) ? " or " : ", ", stdout);
        print_grouped(media[i].raw_bytes());
    }
    std::fputs(" bytes", stdout);
    // A header of another length in front of a raw disk: say which length would read it.
    // Container headers are whole multiples of 16 bytes; a file a few bytes off is cut or
    // padded, not behind an odd header.
    for (const floppy_medium& medium : media) {
        // The first medium in table order that fits is suggested, not the smallest header. For
        // example, 1,262,080 bytes is 512 above 2HD and is reported with --header-size 512, though
        // it is also a multiple of 16 above 1,228,800.
        if (size > medium.raw_bytes() && size - medium.raw_bytes() <= 1048576 &&
            (size - medium.raw_bytes()) % 16 == 0) {
            std::printf("; a raw disk behind a header of %zu bytes: try --header-size %zu",
                        size - medium.raw_bytes(), size - medium.raw_bytes());
            break;
        }
    }
    std::puts(")");
}

int place_records(int (*reader)(const uint8_t*, size_t, const char*, container_records*),
                  const uint8_t* file, size_t size, const char* name, disk_container* container) {
    // The reader fills the records from the file; only when it succeeds are they placed as sectors
    // of the container.
    container_records records{};
    if (reader(file, size, name, &records) < 0)
        return -1;
    return place_sector_records(&records, name, container);
}

int recognise(disk_container* container, const uint8_t* file, size_t size, const char* name) {
    // Order matters. Magic strings come first, and a full 2HD DIM is 1,261,824 bytes, the DIP
    // size, so its magic must be checked before the size tests below.
    if (starts_with(file, size, 0, "T98FDDIMAGE.R0"))
        return place_records(read_nfd0_records, file, size, name, container);
    if (starts_with(file, size, 0, "T98FDDIMAGE.R1"))
        return place_records(read_nfd1_records, file, size, name, container);
    if (starts_with(file, size, 0, "VFD1."))
        return place_records(read_fdd_records, file, size, name, container);
    if (size >= dim_data_offset && starts_with(file, size, dim_magic_offset, dim_magic)) {
        if (file[0] != 0) {
            std::printf("DIM image '%s' has media type %u; only type 0 (2HD) is read\n", name,
                        file[0]);
            return -1;
        }
        const int result =
            read_track_map(file, size, dim_data_offset, container_kind::dim, media[0], container);
        // A positive result means the size matched neither layout; -1 from an allocation failure
        // passes through.
        if (result > 0) {
            std::printf(
                "DIM image '%s': %zu bytes match neither all 154 tracks nor those its map "
                "marks\n",
                name, size);
            return -1;
        }
        return result;
    }
    floppy_medium medium{};
    uint32_t header = 0;
    // An FDI whose fields describe the file exactly wins over the 4096-byte fallback and over a
    // raw size.
    if (read_filled_fdi(file, size, &medium, &header)) {
        if (set_contiguous(container, container_kind::fdi, medium, header) < 0)
            return -1;
        container->header_filled = true;
        return 0;
    }
    // The FDI older writers left: a header whose fields say nothing, of the usual length.
    if (size > fdi_usual_header) {
        // Here the geometry comes only from the size behind the 4096 bytes; 4096 + 1,261,568 =
        // 1,265,664 bytes reads as 2HD.
        const floppy_medium* raw = medium_of_raw_size(size - fdi_usual_header);
        if (raw != nullptr)
            return set_contiguous(container, container_kind::fdi, *raw, fdi_usual_header);
    }
    if (looks_like_d88(file, size))
        return place_records(read_d88_records, file, size, name, container);
    if (size == dip_file_size)
        return set_contiguous(container, container_kind::dip, media[0], dip_header_size);
    // Every map byte read_track_map reads lies below 0xA2, so a longer file holds them all.
    if (size > dcp_data_offset) {
        for (const dcp_medium& dcp : dcp_media) {
            if (file[0] != dcp.type)
                continue;
            const int result = read_track_map(file, size, dcp_data_offset, container_kind::dcp,
                                              dcp.medium, container);
            // 1 means this geometry does not fit the size, and recognise goes on to the raw sizes.
            if (result <= 0)
                return result;
        }
    }
    // A file of exactly a medium's size is taken as its raw sectors with no header.
    const floppy_medium* raw = medium_of_raw_size(size);
    if (raw != nullptr)
        return set_contiguous(container, container_kind::hdm, *raw, 0);
    print_unrecognised(size, name);
    return -1;
}

}  // namespace

const char* container_kind_name(container_kind kind) {
    for (const container_names& entry : names) {
        if (entry.kind == kind)
            return entry.name;
    }
    return "?";
}

const char* container_kind_title(container_kind kind) {
    for (const container_names& entry : names) {
        if (entry.kind == kind)
            return entry.title;
    }
    return "?";
}

int container_kind_parse(const char* name, container_kind* kind) {
    for (const container_names& entry : names) {
        // plain is never parsed from a name, and for nfd the first entry, nfd0, is taken; *kind is
        // left unchanged on -1.
        if (entry.kind != container_kind::plain && std::strcmp(entry.name, name) == 0) {
            *kind = entry.kind;
            return 0;
        }
    }
    return -1;
}

int container_kind_of_extension(const char* path, container_kind* kind) {
    const char* dot = std::strrchr(path, '.');
    // A slash or backslash after the last dot means the dot belongs to a directory, as in
    // dir.v2/disk, so there is no extension.
    if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr)
        return -1;
    for (const container_extension& entry : extensions) {
        // Lengths must match before the case-insensitive compare, so GAME.HDM gives hdm but
        // game.hdmx matches nothing.
        if (std::strlen(dot) == std::strlen(entry.extension) &&
            platform_strnicmp(dot, entry.extension, std::strlen(dot)) == 0) {
            *kind = entry.kind;
            return 0;
        }
    }
    return -1;
}

int allocate_container_sectors(disk_container* container) {
    // The count is multiplied in 64 bits before it is narrowed to int32_t.
    const int64_t count = static_cast<int64_t>(container->cylinders) * container->heads *
                          container->sectors_per_track;
    container->sector_count = static_cast<int32_t>(count);
    container->sectors = static_cast<container_sector*>(
        std::calloc(static_cast<size_t>(count), sizeof(container_sector)));
    if (container->sectors == nullptr) {
        std::puts("memory exhausted!");
        return -1;
    }
    // Every sector starts missing; set_contiguous and read_track_map then mark those the file
    // holds and set missing_count to match.
    for (int64_t i = 0; i < count; ++i) container->sectors[i].source = sector_source::missing;
    container->missing_count = container->sector_count;
    return 0;
}

int disk_container_recognise(disk_container* container, const uint8_t* file, size_t size,
                             const char* name) {
    // Zeroing first leaves sectors null, so disk_container_free on any failure below frees
    // nothing.
    std::memset(container, 0, sizeof *container);
    // Every offset is kept in 32 bits; no floppy container comes near that.
    if (size > INT32_MAX) {
        std::printf("unsupported image '%s'\n", name);
        return -1;
    }
    // Shown safely in every message; nothing below asks for another shown value.
    name = shown_text(name);
    // On failure the partly built container is freed and zeroed.
    if (recognise(container, file, size, name) < 0) {
        disk_container_free(container);
        return -1;
    }
    // One warning for all missing sectors; those the volume needs are refused when it reads them.
    for (int32_t i = 0; i < container->sector_count && container->missing_count > 0; ++i) {
        if (container->sectors[i].source == sector_source::missing) {
            // Sector i lies on track i / sectors_per_track, and records count from 1. On 2HD, i =
            // 37 is track 4, which is cylinder 2, head 0, record 6.
            const int32_t track = i / container->sectors_per_track;
            std::printf(
                "warning: %s image '%s': %d sectors missing (first: cylinder %d, head %d, "
                "record %d); read as zeros\n",
                container_kind_title(container->kind), name, container->missing_count,
                track / container->heads, track % container->heads,
                i % container->sectors_per_track + 1);
            break;
        }
    }
    return 0;
}

int disk_container_plain(disk_container* container, uint32_t header_offset, int32_t cylinders,
                         int32_t heads, int32_t sectors_per_track, int32_t bytes_per_sector) {
    std::memset(container, 0, sizeof *container);
    // The caller's geometry and header offset are taken as given; nothing here compares them with
    // a file.
    if (set_contiguous(container, container_kind::plain,
                       {cylinders, heads, sectors_per_track, bytes_per_sector},
                       header_offset) < 0) {
        disk_container_free(container);
        return -1;
    }
    return 0;
}

void disk_container_free(disk_container* container) {
    // Zeroing after free makes a second call free a null pointer, which does nothing.
    std::free(container->sectors);
    std::memset(container, 0, sizeof *container);
}

uint32_t disk_container_linear_size(const disk_container* container) {
    // On 2HD, 77 * 2 * 8 = 1,232 sectors of 1024 bytes give 1,261,568 bytes.
    return static_cast<uint32_t>(container->sector_count) *
           static_cast<uint32_t>(container->bytes_per_sector);
}

void disk_container_copy_linear(const disk_container* container, const uint8_t* file,
                                uint8_t* linear) {
    // linear must hold disk_container_linear_size bytes and file every stored sector; sector i
    // goes to i * bytes_per_sector. Filled sectors repeat their fill byte and missing ones become
    // zeros.
    const size_t length = static_cast<size_t>(container->bytes_per_sector);
    for (int32_t i = 0; i < container->sector_count; ++i) {
        const container_sector& sector = container->sectors[i];
        uint8_t* to = linear + static_cast<size_t>(i) * length;
        if (sector.source == sector_source::stored)
            std::memcpy(to, file + sector.offset, length);
        else
            std::memset(to, sector.source == sector_source::filled ? sector.fill : 0, length);
    }
}

int disk_container_require(const disk_container* container, int32_t first, int32_t count,
                           const char* name) {
    // With nothing missing, every range is accepted without being checked.
    if (container->missing_count == 0)
        return 0;
    if (name != nullptr)
        name = shown_text(name);
    // Indexes below 0 are skipped and the range stops at sector_count, so only the part of a range
    // on the disk is checked.
    for (int32_t i = first; i < first + count && i < container->sector_count; ++i) {
        if (i >= 0 && container->sectors[i].source == sector_source::missing) {
            const int32_t track = i / container->sectors_per_track;
            // Only the first missing sector is reported; without a name the quotes are left out.
            std::printf("%s image%s%s%s has no sector at cylinder %d, head %d, record %d\n",
                        container_kind_title(container->kind), name != nullptr ? " '" : "",
                        name != nullptr ? name : "", name != nullptr ? "'" : "",
                        track / container->heads, track % container->heads,
                        i % container->sectors_per_track + 1);
            return -1;
        }
    }
    return 0;
}

void container_image_free(container_image* image) {
    std::free(image->bytes);
    // Resetting the pointer and size makes a second call free nothing.
    image->bytes = nullptr;
    image->size = 0;
}
