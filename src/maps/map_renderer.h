// Composes one map picture from the tile sheets, a catalogue row and its record, one band
// (one row of tiles, 64 tiles across) at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_cells.h"
#include "tiles/tile_sheet.h"

// One map ready to be drawn band by band: the sheets it borrows and its cell decisions.
struct map_drawing {
    const tile_sheet* shapes;
    const tile_sheet* masks;  // or null: overlays cover their cells
    map_cells cells;
};

void prepare_map_drawing(map_drawing* drawing, const tile_sheet* shapes, const tile_sheet* masks,
                         const map_entry* entry, const map_record* record,
                         const draw_options* options);

// Bytes of one pixel row of a map picture: 64 tiles of the shape sheet, one byte a pixel up
// to 8 bits.
size_t map_row_bytes(const tile_sheet* shapes);

// Draws band (0 to 63, from the top) as tile_height pixel rows: the band's top row at
// first_row, each next row stride bytes further. A negative stride lays the band's rows
// bottom row first, as a BMP stores them.
void draw_map_band(const map_drawing* drawing, int band, uint8_t* first_row, ptrdiff_t stride);

// The whole picture, band by band from the top, into image->pixels.
void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, const draw_options* options);
