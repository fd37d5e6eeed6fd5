// Fuzz target: any byte string opened as a disk image, then every game file read with the
// size the program asks for, the recorded sizes asked, a write and read-back round trip,
// and a few directory paths walked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "disk/fat_files.h"
#include "disk/fat_volume.h"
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

// Paths that reach the folders of the seed images, and some that cannot be walked.
constexpr const char* walked_paths[] = {"SUB",         "/sub//deep/", "SUB/DEEP/MORE", "MAP.DAT",
                                        "SUB/NOTHERE", "a.b.c/x",     "TOOLONGNAME",   ".."};

// The largest file the round trip rewrites, to keep each input quick.
constexpr int32_t round_trip_limit = 1 << 20;

// A heap buffer of exactly size bytes, so that the sanitizer sees any write past it.
malloc_ptr<uint8_t> exact_buffer(int32_t size) {
    return malloc_ptr<uint8_t>(
        static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1)));
}

// True when the chain from first_cluster visits no cluster twice within the clusters that
// count bytes need; only then must a rewrite read back unchanged.
bool chain_has_no_repeat(const fat_volume* volume, int32_t first_cluster, int32_t count) {
    const int32_t cluster_bytes =
        volume->geometry.bytes_per_sector * volume->geometry.sectors_per_cluster;
    std::vector<bool> seen(static_cast<size_t>(volume->cluster_count));
    int32_t cluster = first_cluster;
    for (int32_t done = 0; done < count; done += cluster_bytes) {
        if (cluster < 2 || cluster >= volume->cluster_count)
            return true;  // the transfer fails
        if (seen[static_cast<size_t>(cluster)])
            return false;
        seen[static_cast<size_t>(cluster)] = true;
        cluster = fat_next_cluster(volume, cluster);
    }
    return true;
}

void round_trip(fat_volume* volume, const char* name) {
    char packed[12];
    fat_pack_name(packed, name);
    const uint8_t* entry = fat_find_entry(volume, -1, volume->geometry.root_dir_entries, packed, 1);
    if (entry == nullptr)
        return;
    const int32_t size = fat_entry_size(entry);
    const int32_t first_cluster = fat_entry_cluster(entry);
    if (size <= 0 || size > round_trip_limit)
        return;

    malloc_ptr<uint8_t> written = exact_buffer(size);
    for (int32_t i = 0; i < size; ++i) written.get()[i] = static_cast<uint8_t>(i * 7 + 3);
    const int write_result = fat_volume_write_file(volume, name, written.get(), size, 1);
    malloc_ptr<uint8_t> read = exact_buffer(size);
    const int read_result = fat_volume_read_file(volume, name, read.get(), size, 1);
    // The same chain and the same count: both succeed or both fail.
    if (write_result != read_result)
        fuzz_fail("write and read-back disagree on success");
    if (read_result == 0 && chain_has_no_repeat(volume, first_cluster, size) &&
        std::memcmp(written.get(), read.get(), static_cast<size_t>(size)) != 0) {
        fuzz_fail("bytes written into a file do not read back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_image image = make_fuzz_image(data, size);
    fat_volume volume;
    if (fat_volume_open_memory(&volume, image.bytes, image.size, "fuzz.fdi", fuzz_header_offset) <
        0) {
        return 0;
    }
    // One buffer of exactly the expected size per file, kept across inputs: large buffers
    // made anew for every input would cost more page faults than the reads themselves.
    static malloc_ptr<uint8_t> buffers[std::size(game_files)];
    for (size_t i = 0; i < std::size(game_files); ++i) {
        const game_file& file = game_files[i];
        if (!buffers[i])
            buffers[i] = exact_buffer(file.size);
        fat_volume_file_size(&volume, file.name, 0);
        fat_volume_read_file(&volume, file.name, buffers[i].get(), file.size, 1);
    }
    round_trip(&volume, "HEAP.DAT");
    for (const char* path : walked_paths) {
        int32_t cluster = 0;
        int32_t budget = 0;
        fat_volume_walk_path(&volume, path, &cluster, &budget, path[0] == '/');
    }
    fat_volume_free(&volume, 0);
    return 0;
}
