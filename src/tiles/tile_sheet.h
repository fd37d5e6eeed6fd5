// A grid of equal tiles in one pixel buffer: the shape sheet and the mask sheet,
// and their two producers (the game's tile files, or the user's pictures).
#pragma once

#include <cstdint>

#include "bitmap/palette.h"

struct tile_sheet {
    int32_t tile_width;
    int32_t tile_height;
    int32_t tiles_per_row;
    int32_t tile_rows;
    int32_t bit_count;
    int32_t bytes_per_pixel;
    uint8_t* pixels;         // owned; 16 * tile_width pixels per row, rows from the top
    palette_entry* palette;  // owned, or null for 16, 24 and 32 bits
};

constexpr int sheet_tiles_per_row = 16;
constexpr int sheet_tile_rows = 10;

// Releases the sheet's pixels and palette (where present) and clears both pointers.
void free_tile_sheet(tile_sheet* sheet);
