// BMP files exchanged with software written elsewhere: Pillow and ImageMagick write
// pictures that read back to their pixels, and read ours to the pixels we wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "platform/scoped_file.h"
#include "test_support.h"

namespace {

// SOURCE_DIR has to be defined at compile time. It locates the Python helper that both makes and
// describes pictures.
const std::string pillow_script = std::string(SOURCE_DIR) + "/tests/scripts/bmp_pillow.py";

// One file as Pillow decoded it, filled from a line of the helper script's output.
struct decoded_picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string depth;         // Pillow's raw mode, which names the bit count
    std::vector<uint8_t> rgb;  // red, green, blue per pixel, top row first
};

// Two hex digits make one byte, and an odd last digit is ignored, so "0aF" gives {0x0a}. A non-hex
// pair makes stoi throw.
std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Pillow's view of each file, by name.
std::map<std::string, decoded_picture> pillow_describe(const std::string& python,
                                                       const scratch_dir& dir,
                                                       const std::vector<std::string>& names) {
    // The "describe" command gets every name quoted as a separate argument.
    std::string command = shell_quote(python) + " " + shell_quote(pillow_script) + " describe";
    for (const std::string& name : names) command += " " + shell_quote(name);
    // Runs inside the scratch directory, so the names stay relative to it.
    const command_result run = run_command(command, dir.path());
    // EXPECT rather than ASSERT, so the map is still built and the per-file checks report what
    // went wrong.
    EXPECT_EQ(run.status, 0) << run.output;
    std::map<std::string, decoded_picture> pictures;
    std::stringstream lines(run.output);
    // The output is read as whitespace-separated tokens, four per file (width, height, raw mode,
    // hex pixels), in the same order as names. If the output runs short, later entries get width
    // and height 0 and no pixels.
    for (const std::string& name : names) {
        decoded_picture picture;
        std::string hex;
        lines >> picture.width >> picture.height >> picture.depth >> hex;
        picture.rgb = from_hex(hex);
        pictures[name] = picture;
    }
    return pictures;
}

// A 16-bit colour channel as its 5-bit value, whichever way a program widened it to 8 bits.
std::vector<uint8_t> as_5bit(const std::vector<uint8_t>& rgb) {
    // Rounds c * 31 / 255 to the nearest integer. Both ways of widening a 5-bit value map back to
    // it: bit replication of 16 gives 132, scaling gives round(16 * 255 / 31) = 132, and 132 * 31
    // / 255 = 16.05 rounds to 16.
    std::vector<uint8_t> narrow;
    for (uint8_t c : rgb) narrow.push_back(static_cast<uint8_t>(std::lround(c * 31.0 / 255.0)));
    return narrow;
}

// What read_file learned about one file: read_bitmap's result, its printed lines, the header and,
// on success, the pixels as RGB.
struct read_result {
    int result = 0;
    std::string printed;
    bitmap_header header{};
    std::vector<uint8_t> rgb;
};

read_result read_file(const std::filesystem::path& path) {
    read_result out;
    scoped_file stream(fopen(path.c_str(), "rb"));
    if (stream.get() == nullptr) {
        // -100 marks a file that could not be opened, so every check expecting 0 or -1 fails on
        // it.
        out.result = -100;
        return out;
    }
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    out.printed = capture_stdout(
        [&] { out.result = read_bitmap(stream.get(), &out.header, &palette, &pixels, 0); });
    // Pixels are converted only when the read succeeded; after a refusal, rgb stays empty.
    if (out.result == 0)
        out.rgb = pixels_as_rgb(out.header.width, out.header.height, out.header.bit_count, palette,
                                pixels);
    // The reader's buffers are freed once converted, so callers keep only the copies.
    free(palette);
    free(pixels);
    return out;
}

TEST(BitmapInterop, PicturesWrittenByPillowReadBack) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    scratch_dir dir;
    // The "make ." command writes the pictures into the scratch directory and prints their names.
    const command_result made =
        run_command(shell_quote(python) + " " + shell_quote(pillow_script) + " make .", dir.path());
    ASSERT_EQ(made.status, 0) << made.output;
    std::vector<std::string> names;
    std::stringstream listing(made.output);
    // Names are split on whitespace, so the helper's file names must not contain spaces.
    for (std::string name; listing >> name;) names.push_back(name);
    // The script is expected to produce exactly 24 files. A different count stops the test before
    // any file is read.
    ASSERT_EQ(names.size(), 24u) << made.output;
    const std::map<std::string, decoded_picture> pillow = pillow_describe(python, dir, names);

    // Keyed by the part of the file name before the first '_'. "P16" has no entry and is handled
    // before the lookup.
    const std::map<std::string, int> bit_count_by_mode = {
        {"1", 1}, {"L", 8}, {"P", 8}, {"RGB", 24}, {"RGBA", 32}};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string mode = name.substr(0, name.find('_'));
        const read_result read = read_file(dir / name);
        if (mode == "P16") {
            // Pillow stores only the 16 entries in use behind an 8-bit header: a palette
            // shorter than the bit count asks for, which the strict reader refuses.
            EXPECT_EQ(read.result, -1);
            // 0x76 is 118 = 54 + 16 * 4 bytes, the offset Pillow writes. 0x436 is 1078 = 54 + 256
            // * 4, the offset the check demands for 8 bits.
            EXPECT_EQ(read.printed,
                      "error: check_bitmap_header() - offset size 0x76 != 0x436\n"
                      "error: read_bitmap() - can't read bitmap header\n");
            continue;
        }
        ASSERT_EQ(read.result, 0) << read.printed;
        // A Pillow file must read with no warning at all, not merely succeed.
        EXPECT_EQ(read.printed, "");
        const decoded_picture& expected = pillow.at(name);
        EXPECT_EQ(read.header.bit_count, bit_count_by_mode.at(mode));
        EXPECT_EQ(read.header.width, expected.width);
        EXPECT_EQ(read.header.height, expected.height);
        EXPECT_EQ(read.rgb, expected.rgb);
    }
}

// A binary PPM of the given pixels (red, green, blue), for ImageMagick to convert.
std::vector<uint8_t> ppm(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    // A P6 header such as "P6\n3 3\n255\n", followed by three bytes per pixel with no padding.
    const std::string head =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    return bytes;
}

// ImageMagick's own decode of a file, as red, green, blue bytes.
std::vector<uint8_t> imagemagick_rgb(const std::string& convert, const scratch_dir& dir,
                                     const std::string& name) {
    // "-depth 8 rgb:" writes raw red, green, blue bytes with no header to name.rgb, so the result
    // compares directly with a read_result's rgb.
    const command_result run = run_command(shell_quote(convert) + " " + shell_quote(name) +
                                               " -depth 8 rgb:" + shell_quote(name + ".rgb"),
                                           dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    // On failure an empty vector is returned instead of a file left over from an earlier case, so
    // the comparison fails.
    return run.status == 0 ? read_file_bytes(dir / (name + ".rgb")) : std::vector<uint8_t>{};
}

TEST(BitmapInterop, PicturesWrittenByImageMagickReadBack) {
    const std::string convert = imagemagick_convert();
    if (convert.empty())
        GTEST_SKIP() << "no ImageMagick";
    scratch_dir dir;
    // One ImageMagick conversion: the source's colour count, the options passed to convert, and
    // either the expected bit count or the exact refusal text.
    struct magick_case {
        const char* name;
        int colours;  // distinct colours in the source picture
        const char* options;
        int bit_count;  // what the file is expected to hold (indexed: the most), 0 when refused
        const char* refusal;
    };
    const magick_case cases[] = {
        {"bilevel", 2, "-type bilevel", 1, ""},
        {"16 colours", 16, "-type palette -compress none", 4, ""},
        {"30 colours", 30, "-type palette -compress none", 8, ""},
        {"true colour", 30, "-type truecolor", 24, ""},
        {"true colour and alpha", 30,
         "-alpha set -channel A -evaluate set 50% +channel -define bmp3:alpha=true", 32, ""},
        // ImageMagick stores 5-5-5 pixels with bit-field masks, a compression the reader refuses.
        {"5-5-5", 30, "-define bmp:subtype=RGB555", 0,
         "error: check_bitmap_header() - not support compression\n"
         "error: read_bitmap() - can't read bitmap header\n"},
    };
    // These widths give rows that need padding. At 24 bits, width 1 is 3 bytes padded to 4 and
    // width 10 is 30 padded to 32. At 1 bit, width 9 is 2 bytes padded to 4.
    for (uint32_t width : {1u, 3u, 9u, 10u}) {
        const uint32_t height = 3;
        for (const magick_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
            // Pixel i takes colour i mod colours; the colours are spread over the cube.
            std::vector<uint8_t> rgb;
            for (uint32_t i = 0; i < width * height; ++i) {
                const int k = static_cast<int>(i) % c.colours;
                // Two colours alternate black (k = 0) and white (k = 1, 255 in every channel).
                if (c.colours == 2) {
                    rgb.insert(rgb.end(), 3, static_cast<uint8_t>(k * 255));
                } else {
                    // Colour k is (8k, 255 - 5k, 37k mod 256). For example, k = 29 gives (232,
                    // 110, 49), and red alone keeps the colours distinct for k below 32.
                    rgb.insert(rgb.end(),
                               {static_cast<uint8_t>(k * 8), static_cast<uint8_t>(255 - k * 5),
                                static_cast<uint8_t>(k * 37 % 256)});
                }
            }
            write_file_bytes(dir / "source.ppm", ppm(width, height, rgb));
            const command_result made =
                run_command(shell_quote(convert) + " source.ppm " + c.options + " BMP3:picture.bmp",
                            dir.path());
            ASSERT_EQ(made.status, 0) << made.output;

            const read_result read = read_file(dir / "picture.bmp");
            // A bit count of 0 marks a refusal, which must print exactly the listed lines.
            if (c.bit_count == 0) {
                EXPECT_EQ(read.result, -1);
                EXPECT_EQ(read.printed, c.refusal);
                continue;
            }
            ASSERT_EQ(read.result, 0) << read.printed;
            // A palette picture takes the fewest bits its distinct colours need.
            const uint32_t distinct =
                std::min<uint32_t>(static_cast<uint32_t>(c.colours), width * height);
            const int expected_bits = c.bit_count > 8  ? c.bit_count
                                      : distinct <= 2  ? 1
                                      : distinct <= 16 ? 4
                                                       : 8;
            EXPECT_EQ(read.header.bit_count, expected_bits);
            EXPECT_EQ(read.header.width, width);
            EXPECT_EQ(read.header.height, height);
            // Both our reader and ImageMagick's own decode must give back the source pixels
            // exactly.
            EXPECT_EQ(read.rgb, rgb);
            EXPECT_EQ(read.rgb, imagemagick_rgb(convert, dir, "picture.bmp"));
        }
    }
}

TEST(BitmapInterop, OurFilesOpenInPillowAndImageMagick) {
    const std::string python = python_with_pillow();
    const std::string convert = imagemagick_convert();
    // The test runs when at least one of the two programs is available, and checks only with the
    // ones present.
    if (python.empty() && convert.empty())
        GTEST_SKIP() << "neither Pillow nor ImageMagick";
    scratch_dir dir;
    struct written_picture {
        std::string name;
        int bit_count;
        uint32_t width, height;
        std::vector<uint8_t> rgb;
    };
    std::vector<written_picture> written;
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        const std::vector<palette_entry> palette = sample_palette(bit_count <= 8 ? bit_count : 1);
        for (uint32_t width : {1u, 3u, 9u, 10u}) {
            const uint32_t height = 3;
            const std::vector<uint8_t> pixels =
                sample_pixels(width, height, bit_count, width * 7 + 1);
            bitmap_header header;
            // The header comes from make_bitmap_header for the size and bit count; a nonzero
            // result stops the test.
            ASSERT_EQ(make_bitmap_header(&header, width, height, static_cast<uint16_t>(bit_count)),
                      0);
            // For example, "w16_9.bmp" for 16 bits at width 9.
            const std::string name =
                "w" + std::to_string(bit_count) + "_" + std::to_string(width) + ".bmp";
            scoped_file stream(fopen((dir / name).c_str(), "wb"));
            ASSERT_NE(stream.get(), nullptr);
            EXPECT_EQ(write_bitmap(stream.get(), &header, palette.data(), pixels.data()), 0);
            // The file must be closed, and the close must succeed, before the other programs open
            // it.
            ASSERT_TRUE(stream.close());
            written.push_back(
                {name, bit_count, width, height,
                 pixels_as_rgb(width, height, bit_count, palette.data(), pixels.data())});
        }
    }
    const auto same_pixels = [](const written_picture& w, const std::vector<uint8_t>& rgb) {
        // At 16 bits the file holds 5 bits per channel, which each program widens its own way.
        // These pictures are therefore compared as 5-bit values, and all others byte for byte.
        return w.bit_count == 16 ? as_5bit(rgb) == as_5bit(w.rgb) : rgb == w.rgb;
    };

    if (!python.empty()) {
        std::vector<std::string> names;
        for (const written_picture& w : written) names.push_back(w.name);
        const std::map<std::string, decoded_picture> pillow = pillow_describe(python, dir, names);
        const std::map<int, std::string> raw_mode_by_bits = {
            {1, "P;1"}, {4, "P;4"}, {8, "P"}, {16, "BGR;15"}, {24, "BGR"}, {32, "BGRX"}};
        for (const written_picture& w : written) {
            SCOPED_TRACE("Pillow " + w.name);
            const decoded_picture& seen = pillow.at(w.name);
            EXPECT_EQ(seen.width, w.width);
            EXPECT_EQ(seen.height, w.height);
            EXPECT_EQ(seen.depth, raw_mode_by_bits.at(w.bit_count));
            EXPECT_TRUE(same_pixels(w, seen.rgb));
        }
    }
    if (!convert.empty()) {
        for (const written_picture& w : written) {
            SCOPED_TRACE("ImageMagick " + w.name);
            // ImageMagick does not report a BMP's bit count; the format, size and pixels show.
            const command_result info = run_command(
                shell_quote(convert) + " " + shell_quote(w.name) + " -format '%m %w %h' info:",
                dir.path());
            EXPECT_EQ(info.status, 0) << info.output;
            EXPECT_EQ(info.output,
                      "BMP3 " + std::to_string(w.width) + " " + std::to_string(w.height));
            EXPECT_TRUE(same_pixels(w, imagemagick_rgb(convert, dir, w.name)));
        }
    }
}

}  // namespace
