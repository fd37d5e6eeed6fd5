// The shape and mask sheets decoded from the tile files of a synthetic disk image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fat12_builder.h"
#include "test_support.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// One bit per pixel of a 32 x 32 tile is 1024 bits, or 128 bytes. Four planes make one 512-byte
// tile.
constexpr int plane_bytes = 128;

// A tile file of count empty tiles.
std::vector<uint8_t> empty_tiles(int count) {
    return std::vector<uint8_t>(count * 512, 0);
}

struct sheets {
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    uint8_t shape(int tile, int x, int y) const { return shapes.get()->pixels[offset(tile, x, y)]; }
    uint8_t mask(int tile, int x, int y) const { return masks.get()->pixels[offset(tile, x, y)]; }
    // The sheet is 16 tiles of 32 pixels, 512 pixels wide at one byte each. Tile 128 starts at row
    // 8 x 32 = 256, so its pixel (0,0) is at offset 256 x 512.
    static int offset(int tile, int x, int y) {
        return ((tile / 16) * 32 + y) * 512 + (tile % 16) * 32 + x;
    }
};

struct disk_run {
    int result;
    std::string output;
};

// Builds a FAT12 image in its own scratch folder and reads it, passing a null mask sheet when
// with_mask is false.
disk_run read_sheets(const std::vector<fat12_file>& files, sheets* out, bool with_mask) {
    scratch_dir dir;
    const auto image = dir / "disk.fdi";
    write_file_bytes(image, build_fat12_image(fat12_layout::sectors_1232, files));
    disk_run run{};
    run.output = capture_stdout([&] {
        run.result = read_shapes_from_disk(image.c_str(), 4096, out->shapes.get(),
                                           with_mask ? out->masks.get() : nullptr);
    });
    // Make the printed path independent of the scratch folder.
    run.output = replace_all(run.output, image.string(), "IMAGE");
    return run;
}

TEST(DiskTiles, PlanesBuildColourIndicesAndTheMask) {
    // A file of exactly 115 tiles (58880 bytes) gives no warning.
    std::vector<uint8_t> bin = empty_tiles(115);
    // Tile 0: pixel (0,0) in the first plane only, pixel (31,0) in all four planes,
    // pixel (1,0) in the three colour planes only.
    bin[0] = 0x80;
    // Each 32-pixel plane row is 4 bytes, most significant bit first, so 0x80 in byte 0 is pixel 0
    // and 0x01 in byte 3 is pixel 31.
    bin[3] = 0x01;
    for (int plane = 1; plane < 4; ++plane) {
        bin[plane * plane_bytes + 0] = 0x40;
        bin[plane * plane_bytes + 3] = 0x01;
    }
    bin[0 * plane_bytes + 3] |= 0x01;
    // Tile 114 (last of the file): pixel (5, 31) blue only, the second plane.
    bin[114 * 512 + 1 * plane_bytes + 31 * 4 + 0] = 0x04;
    std::vector<uint8_t> bi1 = empty_tiles(13);
    // The first BI1 tile lands at sheet tile 128, set in plane 2.
    bi1[2 * plane_bytes] = 0x80;  // tile 128, pixel (0,0): red
    std::vector<uint8_t> bi2 = empty_tiles(13);
    // The last of 13 BI2 tiles, plane 3, byte 127 (row 31, byte 3). BI2 starts at sheet tile 144,
    // so this is tile 156.
    bi2[12 * 512 + 3 * plane_bytes + 127] = 0x01;  // tile 156, pixel (31,31): green

    sheets s;
    const disk_run run =
        read_sheets({{"U2TILE.BIN", bin}, {"U2TILE.BI1", bi1}, {"U2TILE.BI2", bi2}}, &s, true);
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(s.shapes.get()->tile_width, 32);
    EXPECT_EQ(s.shapes.get()->tile_height, 32);
    EXPECT_EQ(s.shapes.get()->bit_count, 4);
    EXPECT_EQ(s.shapes.get()->bytes_per_pixel, 1);
    EXPECT_EQ(s.masks.get()->bit_count, 1);
    EXPECT_EQ(s.masks.get()->bytes_per_pixel, 1);

    // The planes weigh 8, 1, 2 and 4 in file order: plane 0 alone gives 8, planes 1 to 3 give 7,
    // and all four give 15. In every case here, the mask is set where plane 0 is.
    EXPECT_EQ(s.shape(0, 0, 0), 8);
    EXPECT_EQ(s.mask(0, 0, 0), 1);
    EXPECT_EQ(s.shape(0, 31, 0), 15);
    EXPECT_EQ(s.mask(0, 31, 0), 1);
    EXPECT_EQ(s.shape(0, 1, 0), 7);
    EXPECT_EQ(s.mask(0, 1, 0), 0);
    EXPECT_EQ(s.shape(0, 2, 0), 0);
    EXPECT_EQ(s.shape(114, 5, 31), 1);
    EXPECT_EQ(s.shape(128, 0, 0), 2);  // sheet pixel (0, 256)
    EXPECT_EQ(s.shapes.get()->pixels[256 * 512], 2);
    EXPECT_EQ(s.shape(156, 31, 31), 4);  // first BI2 tile is sheet pixel (0, 288)
    EXPECT_EQ(s.mask(156, 31, 31), 0);

    // The palette is the fixed one, fourth bytes included; the mask palette is black and white.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(std::memcmp(&s.shapes.get()->palette[i], &disk_palette[i], 4), 0) << i;
    }
    EXPECT_EQ(s.shapes.get()->palette[8].reserved, 0xFF);
    // Eight bytes covering two entries: entry 0 is all zero, entry 1 is all 0xFF.
    const uint8_t mask_bytes[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(s.masks.get()->palette, mask_bytes, 8), 0);
}

TEST(DiskTiles, PlacesWithoutATileStayEmpty) {
    std::vector<uint8_t> full(115 * 512, 0xFF);
    std::vector<uint8_t> small(13 * 512, 0xFF);
    sheets s;
    const disk_run run =
        read_sheets({{"U2TILE.BIN", full}, {"U2TILE.BI1", small}, {"U2TILE.BI2", small}}, &s, true);
    ASSERT_EQ(run.result, 0) << run.output;
    for (int tile = 0; tile < 160; ++tile) {
        // BIN fills tiles 0 to 114, BI1 fills 128 to 140, and BI2 fills 144 to 156. Tiles 115 to
        // 127, 141 to 143 and 157 to 159 stay empty.
        const bool filled =
            tile < 115 || (tile >= 128 && tile <= 140) || (tile >= 144 && tile <= 156);
        const uint8_t expected = filled ? 15 : 0;
        int wrong = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // expected / 15 turns the filled colour 15 into mask 1 and the empty 0 into mask
                // 0.
                wrong += s.shape(tile, x, y) != expected || s.mask(tile, x, y) != expected / 15;
            }
        }
        EXPECT_EQ(wrong, 0) << "tile " << tile;
    }
}

TEST(DiskTiles, NamesMatchWhateverTheirCaseAndNoMaskMeansNoMaskBuffers) {
    std::vector<uint8_t> bin = empty_tiles(115);
    bin[0] = 0x80;
    sheets with_mask, without_mask;
    const std::vector<fat12_file> files = {
        {"u2tile.bin", bin}, {"U2Tile.Bi1", empty_tiles(13)}, {"u2tile.BI2", empty_tiles(13)}};
    ASSERT_EQ(read_sheets(files, &with_mask, true).result, 0);
    ASSERT_EQ(read_sheets(files, &without_mask, false).result, 0);
    // 512 x 320 bytes is the whole shape sheet, which must not depend on whether masks are read.
    EXPECT_EQ(
        std::memcmp(with_mask.shapes.get()->pixels, without_mask.shapes.get()->pixels, 512 * 320),
        0);
    EXPECT_EQ(without_mask.masks.get()->pixels, nullptr);
    EXPECT_EQ(without_mask.masks.get()->palette, nullptr);
}

TEST(DiskTiles, ShortFilesDecodeWhatTheyHoldAndWarn) {
    // 512 bytes against the expected 115 x 512 = 58880. The reader warns, decodes the one tile it
    // has, and leaves the rest zero.
    std::vector<uint8_t> bin(512, 0);  // one tile only
    bin[0] = 0x80;
    sheets s;
    const disk_run run = read_sheets(
        {{"U2TILE.BIN", bin}, {"U2TILE.BI1", empty_tiles(13)}, {"U2TILE.BI2", empty_tiles(13)}}, &s,
        true);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "file size mismatch 'U2TILE.BIN' 512 != 58880 ... ignored\n");
    EXPECT_EQ(s.shape(0, 0, 0), 8);
    EXPECT_EQ(s.shape(1, 0, 0), 0);
}

TEST(DiskTiles, FailuresPrintTheirLines) {
    struct failure_case {
        std::vector<fat12_file> files;
        std::string output;
    };
    // A BIN of 116 tiles (59392 bytes) is refused, not truncated. A missing BI1 or BI2 is refused
    // by name. Each refusal ends with a line that joins the image path to the file name.
    const std::vector<failure_case> cases = {
        {{{"U2TILE.BIN", empty_tiles(116)}, {"U2TILE.BI1", empty_tiles(13)}},
         "file size error 'U2TILE.BIN' 59392 > 58880\n"
         "error: read disk image 'IMAGE/U2TILE.BIN'\n"},
        {{{"U2TILE.BIN", empty_tiles(115)}, {"U2TILE.BI2", empty_tiles(13)}},
         "can't find 'U2TILE.BI1'\n"
         "error: read disk image 'IMAGE/U2TILE.BI1'\n"},
        {{{"U2TILE.BIN", empty_tiles(115)}, {"U2TILE.BI1", empty_tiles(13)}},
         "can't find 'U2TILE.BI2'\n"
         "error: read disk image 'IMAGE/U2TILE.BI2'\n"},
    };
    for (const failure_case& c : cases) {
        sheets s;
        const disk_run run = read_sheets(c.files, &s, true);
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.output, c.output);
        // Buffers stay with the caller, who releases them.
        EXPECT_NE(s.shapes.get()->pixels, nullptr);
        EXPECT_NE(s.masks.get()->palette, nullptr);
    }
}

TEST(DiskTiles, AnImageThatDoesNotOpen) {
    scratch_dir dir;
    const std::string missing = (dir / "missing.fdi").string();
    sheets s;
    int result = 0;
    const std::string output = capture_stdout([&] {
        result = read_shapes_from_disk(missing.c_str(), 4096, s.shapes.get(), s.masks.get());
    });
    EXPECT_EQ(result, -1);
    // A missing image prints the open error, then the same closing line as the other failures.
    EXPECT_EQ(output, "open error '" + missing + "'\nerror: read disk image '" + missing + "'\n");
}

}  // namespace
