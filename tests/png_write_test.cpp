// The PNG writer: Pillow and ImageMagick decode its files to the pixels and palette of the
// BMP that write_bitmap makes of the same picture; failures print one line; files are no
// larger than Pillow's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bitmap/convert.h"
#include "bmp_fixtures.h"
#include "demo_content.h"
#include "png/png_file.h"
#include "png_fixtures.h"
#include "test_support.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// The script's first argument picks the mode: describe or pngsize here.
const std::string pillow_script = std::string(SOURCE_DIR) + "/tests/scripts/png_pillow.py";

std::string to_hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) hex += {digits[b >> 4], digits[b & 15]};
    // An empty vector gives "-" rather than "", so the description keeps all its space-separated
    // fields. For example, {0x0a, 0xff} gives "0aff".
    return hex.empty() ? "-" : hex;
}

// One line of output per file from a command run over the names.
std::vector<std::string> lines_for(const std::string& command, const scratch_dir& dir,
                                   const std::vector<std::string>& names) {
    std::string line = command;
    // Every name is shell-quoted and appended to the command, so one process handles all the
    // files.
    for (const std::string& name : names) line += " " + shell_quote(name);
    const command_result run = run_command(line, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::stringstream stream(run.output);
    for (std::string text; std::getline(stream, text);) lines.push_back(text);
    EXPECT_EQ(lines.size(), names.size()) << run.output;
    // A short or long output is already reported; resizing pads with empty strings or trims, so
    // callers can index one line per name.
    lines.resize(names.size());
    return lines;
}

// ImageMagick's decode of a file as red, green, blue bytes.
std::string imagemagick_rgb_hex(const std::string& convert, const scratch_dir& dir,
                                const std::string& name) {
    // convert writes the file's pixels as raw 8-bit red, green and blue next to it, as name.rgb in
    // the scratch directory.
    const command_result run = run_command(shell_quote(convert) + " " + shell_quote(name) +
                                               " -depth 8 rgb:" + shell_quote(name + ".rgb"),
                                           dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    // A failed run gives "", which differs from any decode because to_hex never returns "".
    return run.status == 0 ? to_hex(read_file_bytes(dir / (name + ".rgb"))) : "";
}

// 5-bit channels as ImageMagick widens them when it reads a 16-bit BMP: the high bits repeat.
uint8_t widen_5bit(unsigned x) {
    // The high bits fill the low three: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0
    // stays 0.
    return static_cast<uint8_t>((x << 3) | (x >> 2));
}

struct sample_picture {
    std::string name;
    int bit_count;
    uint32_t width;
    uint32_t height;
    std::vector<palette_entry> palette;
    std::vector<uint8_t> pixels;
};

// Pillow's describe line for the PNG the writer should make of the picture: a palette
// picture keeps its indices (the BMP writer's reading: any nonzero byte is 1 at 1 bit, the
// low four bits count at 4) and all 2^bits entries; 16, 24 and 32 bits become RGB.
std::string expected_description(const sample_picture& p) {
    // The string is "P" or "RGB", then width, height, the palette's red-green-blue bytes in hex
    // (or "-"), then the pixel data in hex.
    const size_t count = size_t{p.width} * p.height;
    std::vector<uint8_t> data;
    std::string palette = "-";
    if (p.bit_count <= 8) {
        std::vector<uint8_t> colours;
        for (const palette_entry& e : p.palette)
            colours.insert(colours.end(), {e.red, e.green, e.blue});
        palette = to_hex(colours);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t v = p.pixels[i];
            data.push_back(p.bit_count == 1 ? (v != 0 ? 1 : 0) : p.bit_count == 4 ? v & 15 : v);
        }
    } else if (p.bit_count == 16) {
        for (size_t i = 0; i < count; ++i) {
            // Two little-endian bytes per pixel, 5-5-5 from bit 10 down.
            const unsigned v = p.pixels[2 * i] | unsigned{p.pixels[2 * i + 1]} << 8;
            data.insert(data.end(),
                        {widen_5bit(v >> 10 & 31), widen_5bit(v >> 5 & 31), widen_5bit(v & 31)});
        }
    } else {
        data = pixels_as_rgb(p.width, p.height, p.bit_count, nullptr, p.pixels.data());
    }
    return std::string(p.bit_count <= 8 ? "P" : "RGB") + " " + std::to_string(p.width) + " " +
           std::to_string(p.height) + " " + palette + " " + to_hex(data);
}

TEST(PngWrite, PillowAndImageMagickDecodeThePixelsAndPaletteOfTheBmp) {
    const std::string python = python_with_pillow();
    const std::string convert = imagemagick_convert();
    if (python.empty() && convert.empty())
        GTEST_SKIP() << "neither Pillow nor ImageMagick";
    scratch_dir dir;
    std::vector<sample_picture> pictures;
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        // At 4 bits a row of 10 fills exactly 5 bytes, while 1, 3 and 9 end partway through a
        // byte; at 1 bit all four widths end partway.
        for (uint32_t width : {1u, 3u, 9u, 10u}) {
            sample_picture p{"w" + std::to_string(bit_count) + "_" + std::to_string(width),
                             bit_count,
                             width,
                             3,
                             {},
                             sample_pixels(width, 3, bit_count, width * 5 + 2)};
            if (bit_count <= 8)
                p.palette = sample_palette(bit_count);
            for (bool as_bmp : {false, true}) {
                ASSERT_EQ(write_picture_file(
                              dir / (p.name + (as_bmp ? ".bmp" : ".png")), p.width, p.height,
                              bit_count, p.palette.empty() ? nullptr : p.palette.data(),
                              p.pixels.data(), as_bmp ? picture_writer::bmp : picture_writer::png),
                          0);
            }
            // The header says what the pixels are: palette of the same depth, or 8-bit RGB.
            const std::vector<uint8_t> png = read_file_bytes(dir / (p.name + ".png"));
            ASSERT_GT(png.size(), 26u);
            // Byte 24 is the IHDR bit depth and byte 25 the colour type: 3 is palette and 2 is
            // RGB.
            EXPECT_EQ(png[24], bit_count <= 8 ? bit_count : 8) << p.name;
            EXPECT_EQ(png[25], bit_count <= 8 ? 3 : 2) << p.name;
            pictures.push_back(p);
        }
    }

    if (!python.empty()) {
        std::vector<std::string> pngs, bmps;
        for (const sample_picture& p : pictures) {
            pngs.push_back(p.name + ".png");
            bmps.push_back(p.name + ".bmp");
        }
        const std::string describe =
            shell_quote(python) + " " + shell_quote(pillow_script) + " describe";
        // Both runs list the pictures in one order, so from_png[i] and from_bmp[i] describe the
        // same picture.
        const std::vector<std::string> from_png = lines_for(describe, dir, pngs);
        const std::vector<std::string> from_bmp = lines_for(describe, dir, bmps);
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE("Pillow " + pictures[i].name);
            EXPECT_EQ(from_png[i], expected_description(pictures[i]));
            // Pillow reads a 16-bit BMP with x * 255 / 31, one lower than the PNG in some
            // values; every other BMP decodes exactly as its PNG.
            if (pictures[i].bit_count != 16) {
                EXPECT_EQ(from_png[i], from_bmp[i]);
            }
        }
    }
    if (!convert.empty()) {
        for (const sample_picture& p : pictures) {
            SCOPED_TRACE("ImageMagick " + p.name);
            const std::string png_rgb = imagemagick_rgb_hex(convert, dir, p.name + ".png");
            // The PNG and BMP decodes must match at every bit count, 16 included; only the
            // comparison with pixels_as_rgb leaves out 16 bits.
            EXPECT_EQ(png_rgb, imagemagick_rgb_hex(convert, dir, p.name + ".bmp"));
            if (p.bit_count != 16) {
                EXPECT_EQ(png_rgb, to_hex(pixels_as_rgb(p.width, p.height, p.bit_count,
                                                        p.palette.data(), p.pixels.data())));
            }
        }
    }
}

TEST(PngWrite, FailuresPrintOneLineWithLibpngsReason) {
    const std::vector<uint8_t> pixels = sample_pixels(300, 300, 8, 7);
    const std::vector<palette_entry> palette = sample_palette(8);
    struct failure_case {
        const char* name;
        const char* stream;  // "read-only", "full" (accepts a kilobyte, then fails)
        uint32_t width;
        int bit_count;
        const char* printed;
    };
    const failure_case cases[] = {
        {"stream refuses every byte", "read-only", 300, 8,
         "error: write_png() - can't write PNG header: file write failed\n"},
        {"device full after the header", "full", 300, 8,
         "error: write_png() - can't write PNG data: file write failed\n"},
        {"picture without columns", "read-only", 0, 8,
         "error: write_png() - can't write PNG header: Invalid IHDR data\n"},
        {"bit count without a PNG form", "read-only", 300, 2,
         "error: write_png() - unsupported bit count 2\n"},
    };
    scratch_dir dir;
    // An empty existing file opened "rb": every write to it fails, starting with the header.
    write_file_bytes(dir / "existing", {});
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool full = std::string(c.stream) == "full";
        // The case is left out with a printed note rather than failing where /dev/full does not
        // exist.
        if (full && !std::filesystem::exists("/dev/full")) {
            std::puts("(no /dev/full: the full-device case is left out)");
            continue;
        }
        FILE* stream =
            full ? std::fopen("/dev/full", "wb") : std::fopen((dir / "existing").c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        // A small buffer keeps the moment of failure in the data, after the header.
        static char buffer[1024];
        if (full)
            std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
        bitmap_header header;
        // The header is made at 8 bits and only then given the case's bit count, so bit count 2
        // reaches the writer as it stands.
        ASSERT_EQ(make_bitmap_header(&header, c.width, 300, 8), 0);
        header.bit_count = static_cast<uint16_t>(c.bit_count);
        int result = 0;
        const std::string printed = capture_stdout(
            [&] { result = write_png(stream, &header, palette.data(), pixels.data()); });
        std::fclose(stream);
        EXPECT_EQ(result, png_failed);
        EXPECT_EQ(printed, c.printed);
    }
}

TEST(PngWrite, NoLargerThanPillowsDefaultEncoderMakesOfTheBmp) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    scratch_dir dir;
    // The demo disk's two sheets, and the shape sheet at the other bit counts: tile art like
    // the maps'.
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    scoped_tile_sheet shapes, masks;
    ASSERT_EQ(read_shapes_from_disk((dir / "demo.fdi").c_str(), 4096, shapes.get(), masks.get()),
              0);
    const uint32_t width = disk_sheet_width, height = disk_sheet_height;
    std::vector<palette_entry> palette256(256);
    for (int i = 0; i < 256; ++i)
        palette256[i] = i < 16 ? shapes.get()->palette[i]
                               : palette_entry{uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 0};
    std::vector<std::string> names;
    // Writes the same picture as PNG and BMP and records its name, in the order that lines_for
    // later receives the BMPs.
    const auto write_both = [&](const std::string& name, int bit_count,
                                const palette_entry* palette, const uint8_t* pixels) {
        for (bool as_bmp : {false, true})
            ASSERT_EQ(write_picture_file(dir / (name + (as_bmp ? ".bmp" : ".png")), width, height,
                                         bit_count, palette, pixels,
                                         as_bmp ? picture_writer::bmp : picture_writer::png),
                      0);
        names.push_back(name);
    };
    write_both("masks1", 1, masks.get()->palette, masks.get()->pixels);
    write_both("shapes4", 4, shapes.get()->palette, shapes.get()->pixels);
    for (int bit_count : {8, 16, 24, 32}) {
        uint8_t* converted = nullptr;
        // Converts the 4-bit shape sheet to each wider count through the 256-entry palette into a
        // buffer the caller frees once it is written.
        ASSERT_EQ(convert_bit_count(static_cast<int>(width), static_cast<int>(height), 4,
                                    shapes.get()->palette, shapes.get()->pixels, bit_count,
                                    palette256.data(), &converted),
                  0);
        write_both("shapes" + std::to_string(bit_count), bit_count, palette256.data(), converted);
        std::free(converted);
    }
    std::vector<std::string> bmps;
    for (const std::string& name : names) bmps.push_back(name + ".bmp");
    const std::vector<std::string> pillow_sizes =
        lines_for(shell_quote(python) + " " + shell_quote(pillow_script) + " pngsize", dir, bmps);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const uintmax_t ours = std::filesystem::file_size(dir / (names[i] + ".png"));
        // Our PNG of each picture may match Pillow's size but must not exceed it.
        EXPECT_LE(ours, std::stoull(pillow_sizes[i]));
    }
}

}  // namespace
