// Fuzz target: a disk image opened from memory, then every game file read with the size the
// program asks for, the recorded sizes asked, a write and read-back round trip, and a few
// directory paths walked.
//
// The input is a layout byte, then patches. Layout 0, 1 or 2 takes the base image of that
// layout (fuzz_base_image), opened from memory once; each patch is a region byte (boot
// sector, FATs, root directory, data area; modulo 4), a 32-bit offset into the region
// (modulo its length), a length byte and that many bytes, written over the region and cut
// at its end. The FAT is decoded again from the patched image, the calls run, and every
// byte the patches and the round trip changed is put back, so that one execution costs
// what its calls cost and not a copy of a megabyte. Layout 3 opens the rest of the input
// as it is, so that sizes the program refuses are tried too, and then again as a container
// recognised by its content (FDI, HDM, D88, NFD, FDD, DCP, DIP, DIM) with the boot sector's
// layout; an input of exactly an accepted image size is opened both ways as well.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "disk/fat_files.h"
#include "disk/fat_volume.h"
#include "disk/volume_image.h"
#include "fuzz_support.h"
#include "platform/malloc_ptr.h"

namespace {

struct game_file {
    const char* name;
    int32_t size;  // what the program's loaders pass as the expected size
};

constexpr game_file game_files[] = {
    {"MAP.DAT", 167936},  {"HEAP.DAT", 14336},  {"U2TILE.BIN", 58880},
    {"U2TILE.BI1", 6656}, {"U2TILE.BI2", 6656},
};

// Paths that reach the folders of the base images, and some that cannot be walked.
constexpr const char* walked_paths[] = {"SUB",         "/sub//deep/", "SUB/DEEP/MORE", "MAP.DAT",
                                        "SUB/NOTHERE", "a.b.c/x",     "TOOLONGNAME",   ".."};

// The largest file the round trip rewrites, to keep each input quick.
constexpr int32_t round_trip_limit = 1 << 20;

// The restored image is compared with the base image after every input when replaying and
// after every this many inputs when fuzzing (the comparison costs as much as a whole copy).
#ifdef VORNAKEST_FUZZ_REPLAY
constexpr uint64_t check_restore_every = 1;
#else
constexpr uint64_t check_restore_every = 4096;
#endif

// The bytes an input changed in a base image, as they were before, in the order saved.
struct undo_log {
    std::vector<size_t> offsets;
    std::vector<size_t> lengths;
    std::vector<uint8_t> saved;
};

void save_bytes(undo_log* log, const fat_volume* volume, size_t offset, size_t length) {
    log->offsets.push_back(offset);
    log->lengths.push_back(length);
    log->saved.insert(log->saved.end(), volume->image + offset, volume->image + offset + length);
}

// Newest first, so that bytes saved twice end with their first saved value.
void undo_changes(undo_log* log, fat_volume* volume) {
    size_t end = log->saved.size();
    for (size_t i = log->offsets.size(); i-- > 0;) {
        end -= log->lengths[i];
        std::memcpy(volume->image + log->offsets[i], log->saved.data() + end, log->lengths[i]);
    }
    log->offsets.clear();
    log->lengths.clear();
    log->saved.clear();
}

struct base_disk {
    fat_volume volume;
    std::vector<uint8_t> image;  // the image as opened, to check the restore against
    std::vector<int32_t> fat;    // its decoded FAT
};

base_disk base_disks[fuzz_layout_count];

// A heap buffer of exactly size bytes, so that the sanitizer sees any write past it.
malloc_ptr<uint8_t> exact_buffer(int32_t size) {
    return malloc_ptr<uint8_t>(
        static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1)));
}

// Walks the chain from first_cluster over the clusters that count bytes need, as a file
// transfer does, saving each cluster it reaches into log (when given) once. True when no
// cluster comes twice: only then must a rewrite read back unchanged.
bool walk_chain(const fat_volume* volume, int32_t first_cluster, int32_t count, undo_log* log) {
    const int32_t cluster_bytes =
        volume->geometry.bytes_per_sector * volume->geometry.sectors_per_cluster;
    std::vector<bool> seen(static_cast<size_t>(fat_entry_count(volume)));
    bool repeated = false;
    int32_t cluster = first_cluster;
    for (int32_t done = 0; done < count; done += cluster_bytes) {
        const int32_t sector = fat_cluster_to_sector(volume, cluster);
        if (sector < 0)
            break;  // the transfer fails here
        if (seen[static_cast<size_t>(cluster)]) {
            repeated = true;
        } else {
            seen[static_cast<size_t>(cluster)] = true;
            if (log != nullptr) {
                save_bytes(log, volume, fat_sector_offset(volume, sector),
                           static_cast<size_t>(cluster_bytes));
            }
        }
        cluster = fat_next_cluster(volume, cluster);
    }
    return !repeated;
}

void round_trip(fat_volume* volume, const char* name, undo_log* log) {
    char packed[12];
    fat_pack_name(packed, name);
    const uint8_t* entry = fat_find_entry(volume, -1, volume->geometry.root_dir_entries, packed, 1);
    if (entry == nullptr)
        return;
    const uint32_t recorded_size = fat_entry_size(entry);
    const int32_t first_cluster = fat_entry_cluster(entry);
    if (recorded_size == 0 || recorded_size > round_trip_limit)
        return;
    const auto size = static_cast<int32_t>(recorded_size);
    const bool no_repeat = walk_chain(volume, first_cluster, size, log);

    // The bytes written, made once: filling a megabyte for every input would cost more than
    // the transfer.
    static const std::vector<uint8_t> written = [] {
        std::vector<uint8_t> bytes(round_trip_limit);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bytes;
    }();
    const int write_result = fat_volume_write_file(volume, name, written.data(), size, 1);
    malloc_ptr<uint8_t> read = exact_buffer(size);
    const int read_result = fat_volume_read_file(volume, name, read.get(), size, 1);
    // The same chain and the same count: both succeed or both fail.
    if (write_result != read_result)
        fuzz_fail("write and read-back disagree on success");
    if (read_result == 0 && no_repeat &&
        std::memcmp(written.data(), read.get(), static_cast<size_t>(size)) != 0) {
        fuzz_fail("bytes written into a file do not read back");
    }
}

// The calls of one input on an open volume; log (or null) receives what the write changes.
void exercise(fat_volume* volume, undo_log* log) {
    // One buffer of exactly the expected size per file, kept across inputs: large buffers
    // made anew for every input would cost more page faults than the reads themselves.
    static malloc_ptr<uint8_t> buffers[std::size(game_files)];
    for (size_t i = 0; i < std::size(game_files); ++i) {
        const game_file& file = game_files[i];
        if (!buffers[i])
            buffers[i] = exact_buffer(file.size);
        fat_volume_file_size(volume, file.name, 0);
        fat_volume_read_file(volume, file.name, buffers[i].get(), file.size, 1);
    }
    round_trip(volume, "HEAP.DAT", log);
    for (const char* path : walked_paths) {
        int32_t cluster = 0;
        int32_t budget = 0;
        fat_volume_walk_path(volume, path, &cluster, &budget, path[0] == '/');
    }
}

// The input as a container recognised by its content, its layout from the boot sector where
// that is valid. Written back unchanged, a container must come out byte for byte as it went in.
void exercise_container(const uint8_t* data, size_t size) {
    fat_volume volume;
    if (fat_volume_open_memory(&volume, data, size, "fuzz.img", fat_recognise_container) < 0)
        return;
    container_image same{};
    if (fat_volume_build_image(&volume, nullptr, "fuzz.img", &same) == 0 &&
        (same.size != size || std::memcmp(same.bytes, data, size) != 0)) {
        fuzz_fail("an unchanged disk written back changes its container");
    }
    container_image_free(&same);
    exercise(&volume, nullptr);
    fat_volume_free(&volume, 0);
}

void exercise_opened(const uint8_t* data, size_t size) {
    fat_volume volume;
    if (fat_volume_open_memory(&volume, data, size, "fuzz.fdi", fuzz_header_offset) == 0) {
        exercise(&volume, nullptr);
        fat_volume_free(&volume, 0);
    }
    exercise_container(data, size);
}

bool is_whole_image_size(size_t size) {
    for (const base_disk& disk : base_disks) {
        if (size == disk.image.size())
            return true;
    }
    return false;
}

// Writes the input's patches over the image, saving what they cover. True when one of them
// reached the FATs.
bool apply_patches(fuzz_input* input, fat_volume* volume, undo_log* log) {
    bool fats_patched = false;
    while (fuzz_bytes_left(input) > 0) {
        const auto region = static_cast<fuzz_region>(fuzz_take_byte(input) % fuzz_region_count);
        fats_patched = fats_patched || region == fuzz_region::fats;
        const fuzz_span span = fuzz_region_span(volume, region);
        const size_t offset = fuzz_take_le32(input) % span.length;
        size_t length = fuzz_take_byte(input);
        if (length > span.length - offset)
            length = span.length - offset;
        if (length > fuzz_bytes_left(input))
            length = fuzz_bytes_left(input);
        save_bytes(log, volume, span.start + offset, length);
        fuzz_take_bytes(input, volume->image + span.start + offset, length);
    }
    return fats_patched;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    for (int layout = 0; layout < fuzz_layout_count; ++layout) {
        base_disk& disk = base_disks[layout];
        disk.image = fuzz_base_image(layout);
        if (fat_volume_open_memory(&disk.volume, disk.image.data(), disk.image.size(), "base.fdi",
                                   fuzz_header_offset) < 0) {
            fuzz_fail("a base image does not open");
        }
        disk.fat.assign(disk.volume.fat, disk.volume.fat + fat_entry_count(&disk.volume));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (is_whole_image_size(size)) {
        exercise_opened(data, size);
        return 0;
    }
    fuzz_input input{data, size, 0};
    const int layout = fuzz_take_byte(&input) % (fuzz_layout_count + 1);
    if (layout == fuzz_layout_count) {
        exercise_opened(data + input.used, fuzz_bytes_left(&input));
        return 0;
    }
    base_disk& disk = base_disks[layout];
    fat_volume* volume = &disk.volume;
    static undo_log log;
    // The FAT is decoded as opening the patched image would decode it; an input that left the
    // FATs alone gets the base image's table back (decoding costs a sixth of an input).
    if (apply_patches(&input, volume, &log)) {
        std::free(volume->fat);
        volume->fat = nullptr;
        if (fat_decode_table(volume) < 0)
            fuzz_fail("the FAT of an accepted layout does not decode");
    } else {
        std::copy(disk.fat.begin(), disk.fat.end(), volume->fat);
    }
    exercise(volume, &log);
    undo_changes(&log, volume);

    static uint64_t inputs = 0;
    if (++inputs % check_restore_every == 0 &&
        std::memcmp(volume->image, disk.image.data(), disk.image.size()) != 0) {
        fuzz_fail("the image is not restored after an input");
    }
    return 0;
}
