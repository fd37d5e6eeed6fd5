// Shape and mask sheets from the user's own pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "colour_pixel.h"
#include "platform/scoped_file.h"
#include "test_support.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// A BMP to write. Indexed pictures keep one byte per pixel here, not packed bits.
struct picture {
    uint32_t width;
    uint32_t height;
    uint16_t bit_count;
    std::vector<uint8_t> pixels;         // in-memory layout, rows from the top
    std::vector<palette_entry> palette;  // 2^bit_count entries at 1, 4, 8 bits
};

void save(const picture& p, const std::string& path) {
    write_bmp_file(path, p.width, p.height, p.bit_count, p.palette, p.pixels);
}

// Zeroed pixels at (bit_count + 7) / 8 bytes each, so 512 x 320 at 4 bits takes 163840 bytes. Up
// to 8 bits it also gets a zeroed palette of 2^bit_count entries, for example 16 at 4 bits.
picture blank(uint32_t width, uint32_t height, uint16_t bit_count) {
    picture p{width, height, bit_count, {}, {}};
    p.pixels.assign(static_cast<size_t>(width) * height * ((bit_count + 7) / 8), 0);
    if (bit_count <= 8)
        p.palette.assign(size_t{1} << bit_count, palette_entry{});
    return p;
}

// The reader's result together with everything it printed, since refusals are checked by their
// exact text.
struct read_run {
    int result;
    std::string output;
};

// The grid is 16 tiles per row by 10 rows, and the tile size comes from dividing the picture by
// it.
read_run read_shape(const std::string& path, tile_sheet* sheet) {
    read_run run{};
    run.output =
        capture_stdout([&] { run.result = read_shape_bitmap(path.c_str(), sheet, 16, 10); });
    return run;
}

// The mask reader takes the tile size already found for the shapes, plus the same 16 x 10 grid.
read_run read_mask(const std::string& path, tile_sheet* sheet, int tile_width, int tile_height) {
    read_run run{};
    run.output = capture_stdout([&] {
        run.result = read_mask_bitmap(path.c_str(), sheet, tile_width, tile_height, 16, 10);
    });
    return run;
}

TEST(ShapeBitmap, SheetKeepsThePicturesFormat) {
    scratch_dir dir;
    // 512 / 16 and 320 / 10 give 32 x 32 tiles.
    picture indexed = blank(512, 320, 4);
    for (int i = 0; i < 16; ++i)
        indexed.palette[i] = {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), uint8_t(i + 1)};
    // The index is copied as it is, one byte per pixel, into the sheet's pixels[5].
    indexed.pixels[5] = 9;
    save(indexed, (dir / "s4.bmp").string());
    scoped_tile_sheet s4;
    ASSERT_EQ(read_shape((dir / "s4.bmp").string(), s4.get()).result, 0);
    EXPECT_EQ(s4.get()->tile_width, 32);
    EXPECT_EQ(s4.get()->tile_height, 32);
    EXPECT_EQ(s4.get()->tiles_per_row, 16);
    EXPECT_EQ(s4.get()->tile_rows, 10);
    EXPECT_EQ(s4.get()->bit_count, 4);
    EXPECT_EQ(s4.get()->bytes_per_pixel, 1);
    EXPECT_EQ(s4.get()->pixels[5], 9);
    ASSERT_NE(s4.get()->palette, nullptr);
    EXPECT_EQ(s4.get()->palette[15].red, 45);
    EXPECT_EQ(s4.get()->palette[15].reserved, 16);

    // 1024 / 16 and 640 / 10 give 64-pixel tiles. At 24 bits the sheet gets 3 bytes per pixel and
    // no palette.
    save(blank(1024, 640, 24), (dir / "s24.bmp").string());
    scoped_tile_sheet s24;
    ASSERT_EQ(read_shape((dir / "s24.bmp").string(), s24.get()).result, 0);
    EXPECT_EQ(s24.get()->tile_width, 64);
    EXPECT_EQ(s24.get()->tile_height, 64);
    EXPECT_EQ(s24.get()->bytes_per_pixel, 3);
    EXPECT_EQ(s24.get()->palette, nullptr);

    // Rows below the grid are accepted and never drawn.
    save(blank(512, 325, 8), (dir / "tall.bmp").string());
    scoped_tile_sheet tall;
    ASSERT_EQ(read_shape((dir / "tall.bmp").string(), tall.get()).result, 0);
    EXPECT_EQ(tall.get()->tile_height, 32);
}

TEST(ShapeBitmap, RefusalsPrintTheirLines) {
    scratch_dir dir;
    struct refusal {
        uint32_t width, height;
        std::string output;
    };
    // 500 is not a multiple of 16, so its size is illegal. 15 is narrower than 16 tiles of one
    // pixel, and 9 is shorter than 10 rows, so both are too small. The 15-wide case reports "too
    // small" even though 15 is also not a multiple of 16, so the too-small check comes first.
    const std::vector<refusal> cases = {
        {500, 320, "error: illegal shape bitmap size\n"},
        {15, 320, "error: shape bitmap is too small\n"},
        {512, 9, "error: shape bitmap is too small\n"},
    };
    for (const refusal& c : cases) {
        const std::string path = (dir / "shape.bmp").string();
        save(blank(c.width, c.height, 24), path);
        scoped_tile_sheet s;
        const read_run run = read_shape(path, s.get());
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.output, c.output) << c.width << "x" << c.height;
    }
    scoped_tile_sheet missing;
    const std::string nowhere = (dir / "nowhere.bmp").string();
    const read_run run = read_shape(nowhere, missing.get());
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, "error: open '" + nowhere + "'\n");

    // 100 bytes of text fail at the header. Two lines are printed: the bitmap reader's line, then
    // the caller's line naming the file.
    const std::string text = (dir / "text.bmp").string();
    write_file_bytes(text, std::vector<uint8_t>(100, 'x'));
    scoped_tile_sheet bad;
    const read_run bad_run = read_shape(text, bad.get());
    EXPECT_EQ(bad_run.result, -1);
    EXPECT_EQ(bad_run.output,
              "error: read_bitmap() - can't read bitmap header\nerror: read '" + text + "'\n");
}

// A 16 x 10 mask picture (1 x 1 pixel tiles) whose pixels are the colours to classify.
TEST(MaskBitmap, WhiterHalfIsTransparentAtEveryBitCount) {
    struct colour {
        uint8_t red, green, blue;
        uint8_t expected;
    };
    // The expected classes split at a component sum of 383: 128 + 128 + 127 = 383 gives 1, while
    // 128 + 127 + 127 = 382 gives 0. Pure red, green or blue (255) gives 0, and any two at 255
    // give 1.
    const std::vector<colour> colours = {
        {128, 128, 127, 1}, {128, 127, 127, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
        {0, 0, 255, 0},     {255, 255, 0, 1},   {0, 255, 255, 1}, {255, 0, 255, 1},
        {0, 0, 0, 0},       {255, 255, 255, 1},
    };
    scratch_dir dir;
    for (uint16_t bits : {8, 16, 24, 32}) {
        picture p = blank(16, 10, bits);
        for (size_t i = 0; i < colours.size(); ++i) {
            const colour& c = colours[i];
            // All ten colours fit in the first row of 16 pixels, at offset i times the bytes per
            // pixel.
            uint8_t* px = p.pixels.data() + i * ((bits + 7) / 8);
            if (bits == 8) {
                // At 8 bits the colour goes into palette entry i, stored in blue, green, red
                // order, and the pixel holds index i.
                p.palette[i] = {c.blue, c.green, c.red, 0};
                px[0] = static_cast<uint8_t>(i);
            } else {
                // At 16 bits the components' 5-bit forms widen back to the same class.
                put_colour_pixel(px, palette_entry{c.blue, c.green, c.red, 0}, bits);
            }
        }
        const std::string path = (dir / "mask.bmp").string();
        save(p, path);
        scoped_tile_sheet m;
        // With 1 x 1 tiles, the 16 x 10 picture is exactly the grid.
        const read_run run = read_mask(path, m.get(), 1, 1);
        ASSERT_EQ(run.result, 0) << run.output;
        // The mask sheet is 1-bit with one byte per pixel, and its palette entry 1 is white with
        // reserved 0, whatever the picture's bit count.
        EXPECT_EQ(m.get()->bit_count, 1);
        EXPECT_EQ(m.get()->bytes_per_pixel, 1);
        ASSERT_NE(m.get()->palette, nullptr);
        EXPECT_EQ(m.get()->palette[1].red, 255);
        EXPECT_EQ(m.get()->palette[1].reserved, 0);
        for (size_t i = 0; i < colours.size(); ++i) {
            EXPECT_EQ(m.get()->pixels[i], colours[i].expected) << bits << " bits, colour " << i;
        }
    }
}

TEST(MaskBitmap, ColourNotIndexDecides) {
    scratch_dir dir;
    picture p = blank(16, 10, 1);
    // Index 0 is white here, so pixel 0 (index 0) must classify as 1 and pixel 1 (index 1, black)
    // as 0. The mask reflects the colour, not a copy of the index.
    p.palette[0] = {255, 255, 255, 0};  // white first
    p.palette[1] = {0, 0, 0, 0};
    p.pixels[1] = 1;
    const std::string path = (dir / "mask.bmp").string();
    save(p, path);
    scoped_tile_sheet m;
    ASSERT_EQ(read_mask(path, m.get(), 1, 1).result, 0);
    EXPECT_EQ(m.get()->pixels[0], 1);
    EXPECT_EQ(m.get()->pixels[1], 0);
}

TEST(MaskBitmap, SizeMustMatchTheShapeGrid) {
    scratch_dir dir;
    const std::string path = (dir / "mask.bmp").string();
    // 512 x 325 is accepted as a shape sheet, but a mask must match the 32-pixel grid exactly: 16
    // x 32 by 10 x 32 = 512 x 320.
    save(blank(512, 325, 4), path);
    scoped_tile_sheet tall;
    const read_run run = read_mask(path, tall.get(), 32, 32);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, "error: illegal mask bitmap size\n");
    // Refused from the picture's header: the sheet gets nothing.
    EXPECT_EQ(tall.get()->palette, nullptr);
    EXPECT_EQ(tall.get()->pixels, nullptr);

    save(blank(512, 320, 4), path);
    scoped_tile_sheet fits;
    EXPECT_EQ(read_mask(path, fits.get(), 32, 32).result, 0);
    EXPECT_EQ(fits.get()->tile_width, 32);
}

}  // namespace
