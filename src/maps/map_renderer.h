// Composes one map picture from the tile sheets, a catalogue row and its record, one band
// (one row of tiles, 64 tiles across) at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_cells.h"
#include "platform/malloc_ptr.h"
#include "tiles/tile_sheet.h"

// The tiles of a 4-bit shape sheet whose tiles are an even number of pixels wide, packed two
// pixels a byte as BMP and PNG files store them, and which of their pixels an overlay shows
// (nibble 0xF where the mask byte is 0). A band drawn from these goes into the file as it
// is, without being packed on its way out.
struct packed_tiles {
    malloc_ptr<uint8_t> bytes;  // what shapes and shown point into; null when not packed
    const uint8_t* shapes;      // 8 * tile_width bytes a sheet row
    const uint8_t* shown;       // the same shape; null without mask pixels
};

// Packs the sheets' tiles. True when made; false (nothing printed) for sheets that cannot be
// packed (not 4 bits, or tiles of odd width) or when memory ran out, for the bands are then
// drawn a byte a pixel.
bool pack_map_tiles(packed_tiles* packed, const tile_sheet* shapes, const tile_sheet* masks);

// One map ready to be drawn band by band: the sheets it borrows and its cell decisions.
struct map_drawing {
    const tile_sheet* shapes;
    const tile_sheet* masks;     // or null, or without pixels: overlays cover their cells
    const packed_tiles* packed;  // or null: bands only a byte a pixel
    map_cells cells;
};

// packed, when given, must have been made from the same sheets.
void prepare_map_drawing(map_drawing* drawing, const tile_sheet* shapes, const tile_sheet* masks,
                         const map_entry* entry, const map_record* record,
                         const draw_options* options, const packed_tiles* packed = nullptr);

// Bytes of one pixel row of a map picture: 64 tiles of the shape sheet, one byte a pixel up
// to 8 bits.
size_t map_row_bytes(const tile_sheet* shapes);
// Bytes of one band (tile_height of those rows): the band buffer write_map_file and
// draw_map_png_into draw into, whichever way they draw.
size_t map_band_bytes(const tile_sheet* shapes);

// Draws band (0 to 63, from the top) as tile_height pixel rows: the band's top row at
// first_row, each next row stride bytes further. A negative stride lays the band's rows
// bottom row first, as a BMP stores them.
void draw_map_band(const map_drawing* drawing, int band, uint8_t* first_row, ptrdiff_t stride);

// As draw_map_band, the rows packed as the file stores them (map_packed_row_bytes each), from
// the drawing's packed tiles, which it must have.
size_t map_packed_row_bytes(const tile_sheet* shapes);
void draw_map_band_packed(const map_drawing* drawing, int band, uint8_t* first_row,
                          ptrdiff_t stride);

// The whole picture, band by band from the top, into image->pixels.
void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, const draw_options* options);
