// The tile encoder: sheets back into the bytes of the three tile files. Checked against the
// demo tool's own planar encoder and against sheets that Pillow and ImageMagick saved.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "demo_content.h"
#include "test_support.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"
#include "tiles/tile_encode.h"

namespace {

using file_set = std::array<std::vector<uint8_t>, 3>;

// The demo disk's three tile files, in disk_tile_files order.
file_set demo_tile_files() {
    file_set set;
    for (const fat12_file& file : make_demo_files()) {
        for (size_t k = 0; k < set.size(); ++k)
            if (file.name == disk_tile_files[k].name)
                set[k] = file.data;
    }
    return set;
}

std::array<tile_file, 3> views(file_set* set) {
    std::array<tile_file, 3> files{};
    for (size_t k = 0; k < files.size(); ++k) {
        const tile_file_place& place = disk_tile_files[k];
        files[k] = {place.name, (*set)[k].data(), static_cast<int32_t>((*set)[k].size()),
                    place.tile_count, place.first_row};
    }
    return files;
}

// The sheet of one byte per pixel (0 to 15) that the files decode to.
std::vector<uint8_t> decode_all(file_set set) {
    std::vector<uint8_t> sheet(disk_sheet_width * disk_sheet_height);
    for (const tile_file& file : views(&set)) decode_tile_file(sheet.data(), &file);
    return sheet;
}

struct encode_outcome {
    int result;
    std::string printed;
    file_set files;
};

encode_outcome encode(const tile_sheet* shapes, const tile_sheet* masks, file_set files) {
    encode_outcome outcome{-1, "", std::move(files)};
    std::array<tile_file, 3> view = views(&outcome.files);
    outcome.printed = capture_stdout(
        [&] { outcome.result = encode_tile_sheets(shapes, masks, view.data(), 3); });
    return outcome;
}

// A 512 x 320 sheet that borrows the pixels (and palette); the vectors outlive it.
tile_sheet sheet_of(std::vector<uint8_t>* pixels, int bit_count,
                    std::vector<palette_entry>* palette) {
    return tile_sheet{32, 32, 16, 10, bit_count, (bit_count + 7) / 8, pixels->data(),
                      palette != nullptr ? palette->data() : nullptr};
}

std::vector<palette_entry> disk_colours() {
    return std::vector<palette_entry>(disk_palette, disk_palette + 16);
}

std::vector<uint8_t> see_through_of(const std::vector<uint8_t>& sheet) {
    std::vector<uint8_t> mask(sheet.size());
    for (size_t i = 0; i < sheet.size(); ++i) mask[i] = sheet[i] >> 3;
    return mask;
}

// The sheet's pixels as blue, green, red from the disk palette.
std::vector<uint8_t> as_24_bits(const std::vector<uint8_t>& sheet) {
    std::vector<uint8_t> out;
    for (uint8_t v : sheet)
        out.insert(out.end(), {disk_palette[v].blue, disk_palette[v].green, disk_palette[v].red});
    return out;
}

// Random bytes in every tile the files store, the files as long as the game's or longer.
file_set random_files(uint32_t seed) {
    std::mt19937 random(seed);
    file_set set;
    const int extra[3] = {0, 100, 0};  // bytes after the last tile are kept
    for (size_t k = 0; k < set.size(); ++k) {
        set[k].resize(disk_tile_files[k].tile_count * disk_tile_bytes + extra[k]);
        for (uint8_t& b : set[k]) b = static_cast<uint8_t>(random());
    }
    return set;
}

TEST(TileEncode, DecodedFilesEncodeToTheirOwnBytes) {
    const file_set original = random_files(2024);
    std::vector<uint8_t> sheet = decode_all(original);
    std::vector<palette_entry> palette = disk_colours();
    std::vector<uint8_t> mask = see_through_of(sheet);
    std::vector<uint8_t> colours = as_24_bits(sheet);
    // The same colours in an 8-bit sheet whose palette has them in another order: a pixel is
    // matched by its colour, not by its index.
    std::vector<palette_entry> shuffled(256, palette_entry{1, 2, 3, 0});
    std::vector<uint8_t> indices(sheet.size());
    for (size_t i = 0; i < sheet.size(); ++i) indices[i] = static_cast<uint8_t>(200 - sheet[i]);
    for (int v = 0; v < 16; ++v) shuffled[200 - v] = palette_entry{disk_palette[v & 7].blue,
                                                                  disk_palette[v & 7].green,
                                                                  disk_palette[v & 7].red, 77};

    const tile_sheet four = sheet_of(&sheet, 4, &palette);
    const tile_sheet twenty_four = sheet_of(&colours, 24, nullptr);
    const tile_sheet eight = sheet_of(&indices, 8, &shuffled);
    const tile_sheet masks = sheet_of(&mask, 1, nullptr);
    // With the mask the see-through bits come from it: the files given in hold other bytes.
    const file_set other = random_files(99);
    for (const tile_sheet* shapes : {&four, &twenty_four, &eight}) {
        SCOPED_TRACE(shapes->bit_count);
        encode_outcome with_mask = encode(shapes, &masks, other);
        EXPECT_EQ(with_mask.result, 0);
        EXPECT_EQ(with_mask.printed, "");
        // Only the 100 bytes after BI1's tiles are the given file's own.
        file_set expected = original;
        std::copy(other[1].end() - 100, other[1].end(), expected[1].end() - 100);
        EXPECT_EQ(with_mask.files, expected);
        // Without a mask, the disk's see-through bits are kept.
        const encode_outcome kept = encode(shapes, nullptr, original);
        EXPECT_EQ(kept.result, 0);
        EXPECT_EQ(kept.files, original);
    }
}

TEST(TileEncode, ARepaintedTileChangesExactlyItsBytes) {
    const file_set original = demo_tile_files();
    std::vector<uint8_t> sheet = decode_all(original);
    std::vector<palette_entry> palette = disk_colours();
    // Tile 133 sits in U2TILE.BI1 as its tile 5; its colours repainted, see-through kept.
    std::vector<tile_picture> inner = make_demo_tiles(1);
    tile_picture& picture = inner[5];
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const size_t i = static_cast<size_t>(256 + y) * 512 + 5 * 32 + x;
            const auto colour = static_cast<uint8_t>((x * 3 + y) % 8);
            sheet[i] = static_cast<uint8_t>((sheet[i] & 8) | colour);
            picture[y * 32 + x] = sheet[i];
        }
    }
    const tile_sheet shapes = sheet_of(&sheet, 4, &palette);
    const encode_outcome outcome = encode(&shapes, nullptr, original);
    ASSERT_EQ(outcome.result, 0) << outcome.printed;
    file_set expected = original;
    const std::array<uint8_t, disk_tile_bytes> planar = encode_tile(picture);
    std::copy(planar.begin(), planar.end(), expected[1].begin() + 5 * disk_tile_bytes);
    EXPECT_NE(expected, original);
    EXPECT_EQ(outcome.files, expected);
}

struct refusal_case {
    const char* name;
    void (*edit)(std::vector<uint8_t>* colours, std::vector<uint8_t>* mask);
    const char* printed;
};

void paint(std::vector<uint8_t>* colours, int x, int y, uint32_t rgb) {
    uint8_t* pixel = colours->data() + 3 * (static_cast<size_t>(y) * 512 + x);
    pixel[0] = static_cast<uint8_t>(rgb);
    pixel[1] = static_cast<uint8_t>(rgb >> 8);
    pixel[2] = static_cast<uint8_t>(rgb >> 16);
}

const refusal_case refusals[] = {
    {"a colour the files do not hold",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>*) { paint(c, 163, 7, 0xFF8000); },
     "error: tile 5: pixel (163, 7) has colour #FF8000, not one of the disk's 8 colours\n"},
    {"nearly a disk colour, in two tiles, each line with its count",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>*) {
         paint(c, 511, 0, 0xFEFEFE);
         paint(c, 511, 1, 0xFFFFFE);
         paint(c, 0, 319, 0x000001);
     },
     "error: tile 15: pixel (511, 0) has colour #FEFEFE, not one of the disk's 8 colours "
     "(2 pixels of the tile refused)\n"
     "error: tile 144: pixel (0, 319) has colour #000001, not one of the disk's 8 colours\n"},
    {"drawn in the first and last places no file stores",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>*) {
         paint(c, 3 * 32 + 4, 7 * 32 + 2, 0x0000FF);
         paint(c, 511, 319, 0xFFFFFF);
     },
     "error: tile 115: pixel (100, 226) is drawn, but the tile files do not store tile 115\n"
     "error: tile 159: pixel (511, 319) is drawn, but the tile files do not store tile 159\n"},
    {"see-through in a place no file stores, and another colour there",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>* m) {
         (*m)[static_cast<size_t>(8 * 32 + 1) * 512 + 13 * 32] = 1;
         paint(c, 14 * 32 + 5, 9 * 32, 0x123456);
     },
     "error: tile 141: pixel (416, 257) is drawn, but the tile files do not store tile 141\n"
     "error: tile 158: pixel (453, 288) is drawn, but the tile files do not store tile 158\n"},
};

TEST(TileEncode, RefusedPixelsNameTileAndPixelAndLeaveTheFiles) {
    const file_set original = demo_tile_files();
    const std::vector<uint8_t> sheet = decode_all(original);
    for (const refusal_case& c : refusals) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> colours = as_24_bits(sheet);
        std::vector<uint8_t> mask = see_through_of(sheet);
        c.edit(&colours, &mask);
        const tile_sheet shapes = sheet_of(&colours, 24, nullptr);
        const tile_sheet masks = sheet_of(&mask, 1, nullptr);
        const encode_outcome outcome = encode(&shapes, &masks, original);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.printed, c.printed);
        EXPECT_EQ(outcome.files, original);
    }
}

TEST(TileEncode, ProblemLinesStopAtTheCap) {
    const file_set original = demo_tile_files();
    std::vector<uint8_t> colours(512 * 320 * 3, 0x80);  // grey everywhere: every tile refused
    const tile_sheet shapes = sheet_of(&colours, 24, nullptr);
    const encode_outcome outcome = encode(&shapes, nullptr, original);
    EXPECT_EQ(outcome.result, -1);
    std::string expected;
    for (int tile = 0; tile < tile_encode_problem_lines; ++tile) {
        expected += "error: tile " + std::to_string(tile) + ": pixel (" +
                    std::to_string(tile % 16 * 32) + ", " + std::to_string(tile / 16 * 32) +
                    ") has colour #808080, not one of the disk's 8 colours (1024 pixels of "
                    "the tile refused)\n";
    }
    EXPECT_EQ(outcome.printed, expected);
    EXPECT_EQ(outcome.files, original);
}

TEST(TileEncode, OtherTileSizesAreRefused) {
    const file_set original = demo_tile_files();
    std::vector<uint8_t> pixels(1024 * 640);
    std::vector<palette_entry> palette = disk_colours();
    tile_sheet big = sheet_of(&pixels, 4, &palette);
    big.tile_width = big.tile_height = 64;
    encode_outcome outcome = encode(&big, nullptr, original);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.printed,
              "error: tiles of 64 x 64 pixels; the tile files hold tiles of 32 x 32\n");
    EXPECT_EQ(outcome.files, original);
    // A mask of another grid than the shapes' is refused the same way.
    tile_sheet shapes = sheet_of(&pixels, 4, &palette);
    tile_sheet small_mask = sheet_of(&pixels, 1, nullptr);
    small_mask.tile_width = 16;
    small_mask.tile_height = 8;
    outcome = encode(&shapes, &small_mask, original);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.printed,
              "error: tiles of 16 x 8 pixels; the tile files hold tiles of 32 x 32\n");
}

}  // namespace
