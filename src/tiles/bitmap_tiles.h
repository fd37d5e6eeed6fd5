// The shape sheet and the mask sheet from the user's own pictures: BMP files, or PNG files,
// told apart by their first bytes.
#pragma once

#include "bitmap/palette.h"
#include "tiles/tile_sheet.h"

extern const palette_entry bitmap_mask_palette[2];

// The largest picture the caller draws from the sheet, in tiles (the maps: 64 x 64).
struct tile_picture_limit {
    int tiles_across;
    int tiles_down;
};

// 0, or -1 after printing why; buffers stored in the sheets belong to the caller. The sheets
// must be empty. When masks is given and the shape picture is a PNG with transparency (an
// alpha channel or a tRNS chunk), masks receives the mask sheet that picture stands for:
// alpha below 128 is see-through. Otherwise masks is left empty. The picture's size is
// checked from its header, before its pixels are read: tiles of at least one pixel, a width
// of whole tiles and, when drawn is given, tiles that make a picture of that many of them
// no larger than a picture's 32-bit size.
int read_shape_bitmap(const char* path, tile_sheet* shapes, int tiles_per_row, int tile_rows,
                      tile_sheet* masks = nullptr, const tile_picture_limit* drawn = nullptr);
// A PNG with transparency gives its mask by alpha as above; every other picture by the
// colour nearest to each pixel, black (opaque) or white (see-through). The picture must be
// exactly tiles_per_row x tile_rows tiles of the given size, checked from its header.
int read_mask_bitmap(const char* path, tile_sheet* masks, int tile_width, int tile_height,
                     int tiles_per_row, int tile_rows);
