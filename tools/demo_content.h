// The built-in demo disk: synthetic tile art and maps in the game's file formats, drawn by
// code from fixed seeds, so that every run builds the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fat12_builder.h"

// One tile as a picture: 32 rows of 32 colour indices 0 to 15, top row first.
// Indices 8 to 15 are see-through in an overlay and show the colour of index - 8.
using tile_picture = std::array<uint8_t, 32 * 32>;
constexpr uint8_t demo_clear = 8;  // the see-through index the demo art uses

// The 512-byte planar form of one tile: planes for colour bits 8, 1, 2, 4, each 32 rows of
// 4 bytes, the most significant bit of a byte being the leftmost pixel.
std::array<uint8_t, 512> encode_tile(const tile_picture& picture);

// The tile pictures of one file: 0 "U2TILE.BIN" (115 tiles), 1 "U2TILE.BI1" (13 tiles of the
// inner planets), 2 "U2TILE.BI2" (13 tiles of the outer planets).
std::vector<tile_picture> make_demo_tiles(int tile_set);

// "MAP.DAT": 41 slots of 64 x 64 tile numbers.
std::vector<uint8_t> make_demo_map_file();
// "HEAP.DAT": 28 slots of 64 NPC entries of 8 bytes.
std::vector<uint8_t> make_demo_heap_file();

// The five game files in the order they go onto the disk.
std::vector<fat12_file> make_demo_files();
// The whole image: 4096-byte container header and the 1232-sector FAT12 disk.
std::vector<uint8_t> make_demo_image();
