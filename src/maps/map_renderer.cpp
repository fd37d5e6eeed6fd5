#include "maps/map_renderer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_rows.h"

// Layers of a cell, from the bottom: the base tile, a shore overlay, an NPC overlay. Overlays
// are see-through where their mask byte is not 0; without a mask sheet they cover the cell.
//
// Tile numbers without a picture: the sheets hold 16 x 10 tiles, so tile numbers 160 to 255
// (grid bytes outside the shore range, or NPC tile numbers) have nothing to show. Such a base
// tile draws zero bytes (colour index 0 on indexed pictures, black otherwise); such an overlay
// is not drawn, so the layer beneath shows. What each cell shows is decided in map_cells.

namespace {

// Byte geometry of one draw, computed once per band: in bytes of the pixels drawn, or of the
// packed tiles (half a byte a pixel).
struct draw_geometry {
    size_t tile_row_bytes;  // one pixel row of a tile
    size_t sheet_stride;    // one pixel row of the shape sheet
    size_t mask_stride;     // one pixel row of the mask sheet
    int tile_width;
    int tile_height;
    int bytes_per_pixel;
    bool packed;
};

draw_geometry geometry_of(const tile_sheet* shapes, bool packed) {
    draw_geometry g;
    g.tile_width = shapes->tile_width;
    g.tile_height = shapes->tile_height;
    g.bytes_per_pixel = shapes->bytes_per_pixel;
    g.packed = packed;
    g.tile_row_bytes = packed ? static_cast<size_t>(g.tile_width) / 2
                              : static_cast<size_t>(g.tile_width) * g.bytes_per_pixel;
    g.sheet_stride = g.tile_row_bytes * sheet_tiles_per_row;
    g.mask_stride =
        packed ? g.sheet_stride : static_cast<size_t>(g.tile_width) * sheet_tiles_per_row;
    return g;
}

// Pixel (0, 0) of a tile in a sheet, as a pixel number from the sheet's first.
size_t tile_origin(int tile, const draw_geometry& g) {
    const size_t sheet_row = static_cast<size_t>(tile / sheet_tiles_per_row) * g.tile_height;
    const size_t column = static_cast<size_t>(tile % sheet_tiles_per_row) * g.tile_width;
    return sheet_row * sheet_tiles_per_row * g.tile_width + column;
}

// What one cell shows, as the start of its tiles in the sheets. A null base draws zero bytes;
// a null overlay is absent. An overlay without a mask covers its whole cell, so it is drawn
// as the base.
struct cell_sources {
    const uint8_t* base;
    const uint8_t* shore;
    const uint8_t* shore_mask;
    const uint8_t* npc;
    const uint8_t* npc_mask;
};

// The sheets a band is drawn from: their pixels, or their packed tiles. Null masks: none.
struct band_sheets {
    const uint8_t* shapes;
    const uint8_t* masks;
};

cell_sources cell_from_tiles(const map_cell& cell, const band_sheets& sheets,
                             const draw_geometry& g) {
    const auto shape = [&](int tile) {
        const size_t origin = tile_origin(tile, g);
        return sheets.shapes + (g.packed ? origin / 2 : origin * g.bytes_per_pixel);
    };
    const auto mask = [&](int tile) {
        const size_t origin = tile_origin(tile, g);
        return sheets.masks + (g.packed ? origin / 2 : origin);
    };
    cell_sources sources{tile_has_picture(cell.base) ? shape(cell.base) : nullptr, nullptr, nullptr,
                         nullptr, nullptr};
    if (sheets.masks == nullptr) {
        // Without a mask the top overlay hides everything beneath it.
        if (cell.npc != no_tile)
            sources.base = shape(cell.npc);
        else if (cell.shore != no_tile)
            sources.base = shape(cell.shore);
        return sources;
    }
    if (cell.shore != no_tile) {
        sources.shore = shape(cell.shore);
        sources.shore_mask = mask(cell.shore);
    }
    if (cell.npc != no_tile) {
        sources.npc = shape(cell.npc);
        sources.npc_mask = mask(cell.npc);
    }
    return sources;
}

// Lays one overlay row over what is drawn: its pixels whose mask byte is 0 replace them.
template <int bytes_per_pixel>
void overlay_tile_row(uint8_t* target, const uint8_t* source, const uint8_t* mask, int width) {
    for (int c = 0; c < width; ++c) {
        if (mask[c] == 0)
            std::memcpy(target + c * bytes_per_pixel, source + c * bytes_per_pixel,
                        bytes_per_pixel);
    }
}

// One byte a pixel: a branch-free select, which the compiler can do many pixels at a time.
template <>
void overlay_tile_row<1>(uint8_t* target, const uint8_t* source, const uint8_t* mask, int width) {
    for (int c = 0; c < width; ++c) {
        const auto shown = static_cast<uint8_t>(-static_cast<int>(mask[c] == 0));
        target[c] = static_cast<uint8_t>((source[c] & shown) | (target[c] & ~shown));
    }
}

// Packed tiles: the shown bits select the overlay's.
void overlay_packed_row(uint8_t* target, const uint8_t* source, const uint8_t* shown,
                        size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        target[i] = static_cast<uint8_t>((source[i] & shown[i]) | (target[i] & ~shown[i]));
}

void overlay_row(uint8_t* target, const uint8_t* source, const uint8_t* mask,
                 const draw_geometry& g) {
    if (g.packed) {
        overlay_packed_row(target, source, mask, g.tile_row_bytes);
        return;
    }
    switch (g.bytes_per_pixel) {
        case 1:
            overlay_tile_row<1>(target, source, mask, g.tile_width);
            break;
        case 2:
            overlay_tile_row<2>(target, source, mask, g.tile_width);
            break;
        case 3:
            overlay_tile_row<3>(target, source, mask, g.tile_width);
            break;
        default:
            overlay_tile_row<4>(target, source, mask, g.tile_width);
            break;
    }
}

// The band's rows, a cell at a time, each cell layer by layer from the bottom: base, shore,
// NPC. A band fits the cache, so the order costs nothing, and a cell's pointers are tested
// once, not once a row. row_bytes is the bytes of one tile row when known at compile time
// (the game's tiles: 32 bytes, or 16 packed), which turns each copy into a few moves
// instead of a call; 0 otherwise.
template <size_t row_bytes>
void draw_rows(const cell_sources* cells, const draw_geometry& g, uint8_t* first_row,
               ptrdiff_t stride) {
    const size_t bytes = row_bytes != 0 ? row_bytes : g.tile_row_bytes;
    const int rows = g.tile_height;
    for (int x = 0; x < map_columns; ++x) {
        const cell_sources& cell = cells[x];
        uint8_t* const left = first_row + x * bytes;
        if (cell.base != nullptr) {
            const uint8_t* source = cell.base;
            uint8_t* target = left;
            for (int r = 0; r < rows; ++r, source += g.sheet_stride, target += stride)
                std::memcpy(target, source, bytes);
        } else {
            uint8_t* target = left;
            for (int r = 0; r < rows; ++r, target += stride) std::memset(target, 0, bytes);
        }
        const auto lay_over = [&](const uint8_t* overlay, const uint8_t* mask) {
            uint8_t* target = left;
            for (int r = 0; r < rows;
                 ++r, overlay += g.sheet_stride, mask += g.mask_stride, target += stride)
                overlay_row(target, overlay, mask, g);
        };
        if (cell.shore != nullptr)
            lay_over(cell.shore, cell.shore_mask);
        if (cell.npc != nullptr)
            lay_over(cell.npc, cell.npc_mask);
    }
}

void draw_band(const map_drawing* drawing, const band_sheets& sheets, const draw_geometry& g,
               int band, uint8_t* first_row, ptrdiff_t stride) {
    cell_sources cells[map_columns];
    for (int x = 0; x < map_columns; ++x)
        cells[x] = cell_from_tiles(drawing->cells.cells[band][x], sheets, g);
    switch (g.tile_row_bytes) {
        case 16:
            draw_rows<16>(cells, g, first_row, stride);
            break;
        case 32:
            draw_rows<32>(cells, g, first_row, stride);
            break;
        default:
            draw_rows<0>(cells, g, first_row, stride);
            break;
    }
}

}  // namespace

bool pack_map_tiles(packed_tiles* packed, const tile_sheet* shapes, const tile_sheet* masks) {
    *packed = packed_tiles{};
    if (shapes->bit_count != 4 || shapes->tile_width % 2 != 0)
        return false;
    // A sheet row of 16 tiles of even width packs into a whole number of 4-byte words, so
    // pack_bitmap_row adds no padding.
    const auto width = static_cast<uint32_t>(shapes->tile_width * sheet_tiles_per_row);
    const size_t rows = static_cast<size_t>(shapes->tile_height) * sheet_tile_rows;
    const size_t sheet_bytes = width / 2 * rows;
    const uint8_t* mask = masks != nullptr ? masks->pixels : nullptr;
    // One block for both: one allocation the size of a sheet, as the sheets themselves are.
    packed->bytes.reset(
        static_cast<uint8_t*>(std::malloc(mask != nullptr ? 2 * sheet_bytes : sheet_bytes)));
    if (packed->bytes == nullptr)
        return false;
    uint8_t* packed_shapes = packed->bytes.get();
    for (size_t y = 0; y < rows; ++y)
        pack_bitmap_row(shapes->pixels + y * width, width, 4, packed_shapes + y * (width / 2));
    packed->shapes = packed_shapes;
    if (mask != nullptr) {
        uint8_t* shown = packed_shapes + sheet_bytes;
        for (size_t i = 0; i < sheet_bytes; ++i, mask += 2)
            shown[i] = static_cast<uint8_t>((mask[0] == 0 ? 0xF0 : 0) | (mask[1] == 0 ? 0x0F : 0));
        packed->shown = shown;
    }
    return true;
}

void prepare_map_drawing(map_drawing* drawing, const tile_sheet* shapes, const tile_sheet* masks,
                         const map_entry* entry, const map_record* record,
                         const draw_options* options, const packed_tiles* packed) {
    drawing->shapes = shapes;
    drawing->masks = masks;
    drawing->packed = packed != nullptr && packed->bytes != nullptr ? packed : nullptr;
    decide_map_cells(entry, record, options, &drawing->cells);
}

size_t map_row_bytes(const tile_sheet* shapes) {
    return geometry_of(shapes, false).tile_row_bytes * map_columns;
}

size_t map_band_bytes(const tile_sheet* shapes) {
    return map_row_bytes(shapes) * static_cast<size_t>(shapes->tile_height);
}

size_t map_packed_row_bytes(const tile_sheet* shapes) {
    return geometry_of(shapes, true).tile_row_bytes * map_columns;
}

void draw_map_band(const map_drawing* drawing, int band, uint8_t* first_row, ptrdiff_t stride) {
    const band_sheets sheets{drawing->shapes->pixels,
                             drawing->masks != nullptr ? drawing->masks->pixels : nullptr};
    draw_band(drawing, sheets, geometry_of(drawing->shapes, false), band, first_row, stride);
}

void draw_map_band_packed(const map_drawing* drawing, int band, uint8_t* first_row,
                          ptrdiff_t stride) {
    const band_sheets sheets{drawing->packed->shapes, drawing->packed->shown};
    draw_band(drawing, sheets, geometry_of(drawing->shapes, true), band, first_row, stride);
}

void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, const draw_options* options) {
    map_drawing drawing;
    prepare_map_drawing(&drawing, shapes, masks, entry, record, options);
    const auto row_bytes = static_cast<ptrdiff_t>(map_row_bytes(shapes));
    const size_t band_bytes = map_band_bytes(shapes);
    for (int band = 0; band < map_rows; ++band)
        draw_map_band(&drawing, band, image->pixels + band * band_bytes, row_bytes);
}
