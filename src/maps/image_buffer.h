// One map picture, drawn by draw_map and written by write_map_bitmap.
#pragma once

#include <cstdint>

#include "bitmap/palette.h"

struct image_buffer {
    uint32_t width;
    uint32_t height;
    int32_t bit_count;
    uint32_t size;                 // bytes of pixels
    uint8_t* pixels;               // owned; rows from the top
    const palette_entry* palette;  // borrowed from the shape sheet
};
