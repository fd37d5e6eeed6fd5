// Defects the fuzzers found, each kept as a test of the fix. The inputs the fuzzers saved
// are replayed as well (fuzz/regressions); these tests show the fault without libFuzzer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "disk/fat_files.h"
#include "disk/fat_volume.h"
#include "fat12_builder.h"
#include "platform/scoped_file.h"

namespace {

#ifndef VORNAKEST_SANITIZED  // the sanitizers need more address space than the limit

// Runs read_bitmap on the bytes in a child process whose address space is limited to
// 1 GiB, and exits with 0 when the read gave the expected result. A reader that sizes a
// buffer from the header alone runs out of memory there instead.
void read_in_limited_memory(const std::vector<uint8_t>& file, int expected_result) {
    rlimit limit{1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &limit);
    const scoped_file stream = stream_with_bytes(file);
    bitmap_header header{};
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    const int result = read_bitmap(stream.get(), &header, &palette, &pixels, 0);
    std::exit(result == expected_result ? 0 : 1);
}

TEST(FuzzRegression, EmptyPictureWithAHugeRowAllocatesNoRow) {
    // Height 0 and a width of 981,991,431 pixels at 32 bits: no pixel data at all, but one
    // file row of 3.9 GB, which the reader used to allocate as its row block.
    std::vector<uint8_t> file = reference_header_bytes(reference_header(0x3A780007u, 0, 32));
    EXPECT_EXIT(read_in_limited_memory(file, 0), testing::ExitedWithCode(0), "");
}

TEST(FuzzRegression, ShortFileClaimingAHugePictureAllocatesNothing) {
    // 60000 x 60000 pixels at 8 bits claimed by a file that ends after its palette.
    std::vector<uint8_t> file = reference_header_bytes(reference_header(60000, 60000, 8));
    file.resize(file.size() + 1024 + 10);
    EXPECT_EXIT(read_in_limited_memory(file, bitmap_failed), testing::ExitedWithCode(0), "");
}
#endif

// Opens the image and walks into a folder whose cluster chain loops onto itself and whose
// entry claims 2 GiB (67 million entries), in a child process limited to 2 seconds of CPU
// time; exits with 0 when every walk gave the expected result.
void walk_looping_folder(const std::vector<uint8_t>& image) {
    rlimit limit{2, 2};
    setrlimit(RLIMIT_CPU, &limit);
    fat_volume volume;
    if (fat_volume_open_memory(&volume, image.data(), image.size(), "loop.fdi", 4096) < 0)
        std::exit(2);
    int32_t cluster = 0;
    int32_t budget = 0;
    bool as_expected = fat_volume_walk_path(&volume, "LOOP/INNER", &cluster, &budget, 0) == 0;
    for (int i = 0; i < 4; ++i) {
        as_expected = as_expected &&
                      fat_volume_walk_path(&volume, "LOOP/NOTHERE", &cluster, &budget, 0) == -1;
    }
    std::exit(as_expected ? 0 : 1);
}

TEST(FuzzRegression, SearchInALoopingFolderEndsWithTheLoop) {
    // A name missing from such a folder was compared round the loop until the claimed
    // entries ran out: over a second of CPU time for each walk, half a minute under the
    // sanitizers. The search now ends once the chain has passed as many clusters as the
    // volume has; what is in the folder is still found.
    const fat12_layout layout = fat12_layout::sectors_1232;
    std::vector<uint8_t> image = build_fat12_image(layout, {{"LOOP", std::vector<uint8_t>(1024)}});
    const uint32_t folder = 2;
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 0), "LOOP       ", 0x10, folder,
                    0x7FFFFFFF);
    fat12_set_cluster(image, layout, folder, folder);
    fat12_put_entry(image.data() + fat12_cluster_offset(layout, folder), "INNER      ", 0x10,
                    folder, 64);
    EXPECT_EXIT(walk_looping_folder(image), testing::ExitedWithCode(0), "");
}

}  // namespace
