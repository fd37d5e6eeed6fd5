// The built-in demo disk: synthetic tile art and maps in the game's formats, from fixed seeds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fat12_builder.h"
#include "tiles/disk_tiles.h"

// One tile as a picture: 32 rows of 32 colour indices 0 to 15, top row first.
// Indices 8 to 15 are see-through in an overlay and show the colour of index - 8.
using tile_picture = std::array<uint8_t, disk_tile_size * disk_tile_size>;
constexpr uint8_t demo_clear = 8;  // the see-through index the demo art uses

// The 512-byte planar form of one tile: planes for colour bits 8, 1, 2, 4, each 32 rows of
// 4 bytes, the most significant bit of a byte being the leftmost pixel.
std::array<uint8_t, disk_tile_bytes> encode_tile(const tile_picture& picture);

// The tile pictures of one file: 0 "U2TILE.BIN" (115 tiles), 1 "U2TILE.BI1" (13 tiles of the
// inner planets), 2 "U2TILE.BI2" (13 tiles of the outer planets).
std::vector<tile_picture> make_demo_tiles(int tile_set);

// The two map files, built together: "MAP.DAT", 41 slots of 64 x 64 tile numbers, and
// "HEAP.DAT", 28 slots of 64 NPC entries of 8 bytes.
struct demo_maps {
    std::vector<uint8_t> map_file;
    std::vector<uint8_t> heap_file;
};
demo_maps make_demo_maps();

// The five game files in the order they go onto the disk.
std::vector<fat12_file> make_demo_files();
// The whole image: 4096-byte container header and the 1232-sector FAT12 disk.
std::vector<uint8_t> make_demo_image();
