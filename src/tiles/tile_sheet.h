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
constexpr int sheet_tile_count = sheet_tiles_per_row * sheet_tile_rows;  // 160

// The sheets hold 16 x 10 tiles; higher tile numbers have no picture.
constexpr bool tile_has_picture(int tile) {
    return tile >= 0 && tile < sheet_tile_count;
}

// A mask sheet's palette: index 0 black (opaque), index 1 white (transparent). Only blue,
// green and red decide a mask; the fourth byte of the white entry is the one of the mask's
// source, kept because an exported mask sheet carries it: 0xFF for the mask made from the
// disk's tiles, whose palette marks its transparent colours so (mask_palette), 0 for a mask
// picture, as BMP files store palettes (bitmap_mask_palette).
constexpr palette_entry mask_opaque_entry{0, 0, 0, 0};
constexpr palette_entry mask_transparent_entry(uint8_t fourth_byte) {
    return palette_entry{255, 255, 255, fourth_byte};
}

// The bytes of a picture of tiles_across x tiles_down tiles of this size (bytes_per_pixel
// each pixel), in 64 bits so that a size beyond any picture's is seen before anything is
// sized by it.
uint64_t tile_picture_bytes(uint32_t tile_width, uint32_t tile_height, int bytes_per_pixel,
                            int tiles_across, int tiles_down);

// Releases the sheet's pixels and palette (where present) and clears both pointers.
void free_tile_sheet(tile_sheet* sheet);
