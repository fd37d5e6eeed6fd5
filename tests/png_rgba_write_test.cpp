// The RGBA PNG writer: Pillow decodes its file to the colours of write_png's file of the same
// picture, with alpha 0 exactly where the clear plane is not 0 and 255 elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "png/png_file.h"
#include "png_fixtures.h"
#include "test_support.h"

namespace {

// The script reads each named PNG, writes its RGBA bytes to the same name with ".rgba" added, and
// prints one line per file.
const std::string pillow_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_pillow.py";

TEST(PngRgbaWrite, ColoursOfWritePngWithAlphaFromTheClearPlane) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    constexpr uint32_t width = 13, height = 5;
    // The clear plane has one byte per pixel, the same order as the pixels.
    std::vector<uint8_t> clear(width * height);
    for (size_t i = 0; i < clear.size(); ++i)
        clear[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 7 + 1);  // any non-0 byte is clear
    for (const int bit_count : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bit_count);
        scratch_dir dir;
        const std::vector<uint8_t> pixels = sample_pixels(width, height, bit_count, 3);
        const std::vector<palette_entry> palette =
            bit_count <= 8 ? sample_palette(bit_count) : std::vector<palette_entry>{};
        const palette_entry* colours = palette.empty() ? nullptr : palette.data();
        // The plain file is the colour reference: the same picture through write_png, with no
        // clear plane.
        ASSERT_EQ(write_picture_file(dir / "plain.png", width, height, bit_count, colours,
                                     pixels.data(), picture_writer::png),
                  0);
        ASSERT_EQ(write_picture_file(dir / "rgba.png", width, height, bit_count, colours,
                                     pixels.data(), picture_writer::png_rgba, clear.data()),
                  0);
        const std::vector<uint8_t> header = read_file_bytes(dir / "rgba.png");
        ASSERT_GE(header.size(), 26u);
        EXPECT_EQ(header[24], 8);  // bit depth
        EXPECT_EQ(header[25], 6);  // RGBA

        const command_result run = run_command(
            shell_quote(python) + " " + shell_quote(pillow_script) + " rgba plain.png rgba.png",
            dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        // The script prints width and height for each of the two files, in the order named.
        EXPECT_EQ(run.output, "13 5\n13 5\n");
        const std::vector<uint8_t> plain = read_file_bytes(dir / "plain.png.rgba");
        const std::vector<uint8_t> rgba = read_file_bytes(dir / "rgba.png.rgba");
        ASSERT_EQ(plain.size(), width * height * 4);
        ASSERT_EQ(rgba.size(), plain.size());
        for (size_t i = 0; i < clear.size(); ++i) {
            // The red, green and blue bytes must equal the plain file's; only the fourth byte
            // differs.
            EXPECT_TRUE(std::equal(&plain[i * 4], &plain[i * 4] + 3, &rgba[i * 4])) << i;
            EXPECT_EQ(rgba[i * 4 + 3], clear[i] != 0 ? 0 : 255) << i;
        }
    }
}

TEST(PngRgbaWrite, UnsupportedBitCountPrintsOneLine) {
    bitmap_header header{};
    header.width = 2;
    header.height = 2;
    // Bit count 2 has no PNG form in the writer, so it is refused before the pixels, the
    // zero-filled array, are read.
    header.bit_count = 2;
    const uint8_t bytes[16] = {};
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    int result = 0;
    const std::string output =
        capture_stdout([&] { result = write_png_rgba(stream, &header, nullptr, bytes, bytes); });
    std::fclose(stream);
    EXPECT_EQ(result, png_failed);
    EXPECT_EQ(output, "error: write_png() - unsupported bit count 2\n");
}

}  // namespace
