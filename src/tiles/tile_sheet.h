// A grid of equal tiles in one pixel buffer: the shape sheet and the mask sheet. The game's
// tile files (disk_tiles.h) or the user's pictures (bitmap_tiles.h) fill one with buffers from
// malloc, which free_tile_sheet (or a scoped_tile_sheet) releases.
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
    uint8_t* pixels;         // 16 * tile_width pixels per row, rows from the top
    palette_entry* palette;  // or null for 16, 24 and 32 bits
};

constexpr int sheet_tiles_per_row = 16;
constexpr int sheet_tile_rows = 10;

// The bytes of a picture of tiles_across x tiles_down tiles of this size (bytes_per_pixel
// each pixel), in 64 bits so that a size beyond any picture's is seen before anything is
// sized by it.
uint64_t tile_picture_bytes(uint32_t tile_width, uint32_t tile_height, int bytes_per_pixel,
                            int tiles_across, int tiles_down);

// Releases the sheet's pixels and palette (where present) and clears both pointers.
void free_tile_sheet(tile_sheet* sheet);
