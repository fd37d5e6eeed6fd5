// The planar tile decoder that feeds the renderer, against a plain bit-by-bit decoding of
// random tile files: every pixel, every plane, every grid place, and files that stop short.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tiles/disk_tiles.h"

namespace {

// Bit by bit: plane p of tile k sets colour bit {8, 1, 2, 4}[p] where its bit is 1.
std::vector<uint8_t> plain_decode(const std::vector<uint8_t>& data, int tiles, int first_row,
                                  std::vector<uint8_t> sheet) {
    const int colour_bits[4] = {8, 1, 2, 4};
    for (int k = 0; k < tiles; ++k) {
        const int row = first_row + k / 16;
        if (row >= 10)
            break;
        for (int plane = 0; plane < 4; ++plane) {
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const uint8_t byte =
                        data[static_cast<size_t>(k) * 512 + plane * 128 + y * 4 + x / 8];
                    if ((byte >> (7 - x % 8)) & 1) {
                        sheet[static_cast<size_t>(row * 32 + y) * 512 + (k % 16) * 32 + x] |=
                            static_cast<uint8_t>(colour_bits[plane]);
                    }
                }
            }
        }
    }
    return sheet;
}

TEST(PlanarTileDecode, RandomTileFilesMatchPlainDecoding) {
    std::mt19937 random(777);
    struct decode_case {
        int tile_count;
        int first_row;
        int stored_tiles;  // tiles the data holds
    };
    // Whole files at the three table places, a file shorter than its count, a file that
    // would run past the sheet's last row.
    const decode_case cases[] = {
        {115, 0, 115}, {13, 8, 13}, {13, 9, 13}, {115, 0, 40}, {40, 8, 40}};
    for (const decode_case& c : cases) {
        std::vector<uint8_t> data(static_cast<size_t>(c.stored_tiles) * 512);
        for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
        // Decoding ORs into what the sheet holds: start from a sheet with bits already set.
        std::vector<uint8_t> sheet(512 * 320);
        for (uint8_t& pixel : sheet)
            pixel = static_cast<uint8_t>(random() % 3 == 0 ? random() & 0x0F : 0);
        const std::vector<uint8_t> expected =
            plain_decode(data, c.stored_tiles < c.tile_count ? c.stored_tiles : c.tile_count,
                         c.first_row, sheet);
        const tile_file file{"U2TILE.BIN", data.data(), static_cast<int32_t>(data.size()),
                             c.tile_count, c.first_row};
        decode_tile_file(sheet.data(), &file);
        EXPECT_EQ(sheet, expected)
            << "tiles " << c.tile_count << " row " << c.first_row << " stored " << c.stored_tiles;
    }
}

}  // namespace
