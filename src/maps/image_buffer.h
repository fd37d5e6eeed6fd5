// A picture's size, bit count and palette, and its pixels where they are held whole: a tile
// sheet seen through view_sheet_as_image (written by write_sheet_picture) or a map drawn
// whole by draw_map; write_map_file, which draws a map a band at a time, uses only the size,
// bit count and palette. It owns nothing.
#pragma once

#include <cstdint>

#include "bitmap/palette.h"
#include "tiles/tile_sheet.h"

struct image_buffer {
    uint32_t width;
    uint32_t height;
    int32_t bit_count;
    uint32_t size;                 // bytes of pixels
    uint8_t* pixels;               // the caller's buffer, or a sheet's; rows from the top
    const palette_entry* palette;  // borrowed from the sheet whose tiles it shows
};

// Describes a picture of tiles_across x tiles_down tiles of the sheet: size, bit count and
// the sheet's palette; pixels stay as they are. -1 (nothing changed, nothing printed) when
// its byte count does not fit the 32-bit size.
int size_tile_picture(const tile_sheet* sheet, int tiles_across, int tiles_down,
                      image_buffer* image);
