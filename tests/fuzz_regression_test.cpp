// Defects the fuzzers found, each kept as a test of the fix. The inputs the fuzzers saved
// are replayed as well (fuzz/regressions); these tests show the fault without libFuzzer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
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

}  // namespace
