// The shape sheet and the mask sheet from the user's own BMP pictures.
#pragma once

#include "bitmap/palette.h"
#include "tiles/tile_sheet.h"

extern const palette_entry bitmap_mask_palette[2];

// 0, or -1 after printing why; buffers stored in the sheet belong to the caller.
int read_shape_bitmap(const char* path, tile_sheet* shapes, int tiles_per_row, int tile_rows);
int read_mask_bitmap(const char* path, tile_sheet* masks, int tile_width, int tile_height,
                     int tiles_per_row, int tile_rows);
