#include "maps/map_renderer.h"

#include <cstddef>
#include <cstring>

// Layers of a cell, from the bottom: the base tile, a shore overlay, an NPC overlay. Overlays
// are see-through where their mask byte is not 0; without a mask sheet they cover the cell.
//
// Tile numbers without a picture: the sheets hold 16 x 10 tiles, so tile numbers 160 to 255
// (grid bytes outside the shore range, or NPC tile numbers) have nothing to show. Such a base
// tile draws zero bytes (colour index 0 on indexed pictures, black otherwise); such an overlay
// is not drawn, so the layer beneath shows. What each cell shows is decided in map_cells.

namespace {

// Byte geometry of one draw, computed once per map.
struct draw_geometry {
    size_t tile_row_bytes;  // W * B: one pixel row of a tile
    size_t sheet_stride;    // bytes of one sheet pixel row: 16 * W * B
    size_t mask_stride;     // bytes of one mask sheet row: 16 * W
    size_t image_stride;    // bytes of one picture row: 64 * W * B
    int tile_width;
    int tile_height;
    int bytes_per_pixel;
};

// Offset of pixel (0, 0) of a tile in a sheet whose pixels are `bytes` wide.
size_t tile_origin(int tile, const draw_geometry& g, size_t bytes) {
    const size_t sheet_row = static_cast<size_t>(tile / sheet_tiles_per_row) * g.tile_height;
    const size_t column = static_cast<size_t>(tile % sheet_tiles_per_row) * g.tile_width;
    return (sheet_row * sheet_tiles_per_row * g.tile_width + column) * bytes;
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

cell_sources cell_from_tiles(int base, int shore, int npc, const tile_sheet* shapes,
                             const uint8_t* mask_pixels, const draw_geometry& g) {
    const auto shape = [&](int tile) {
        return shapes->pixels + tile_origin(tile, g, g.bytes_per_pixel);
    };
    const auto mask = [&](int tile) { return mask_pixels + tile_origin(tile, g, 1); };
    cell_sources cell{tile_has_picture(base) ? shape(base) : nullptr, nullptr, nullptr, nullptr,
                      nullptr};
    if (mask_pixels == nullptr) {
        // Without a mask the top overlay hides everything beneath it.
        if (npc != no_tile)
            cell.base = shape(npc);
        else if (shore != no_tile)
            cell.base = shape(shore);
        return cell;
    }
    if (shore != no_tile) {
        cell.shore = shape(shore);
        cell.shore_mask = mask(shore);
    }
    if (npc != no_tile) {
        cell.npc = shape(npc);
        cell.npc_mask = mask(npc);
    }
    return cell;
}

// Copies one tile row. The game's own tiles (32 pixels of one byte) get a copy of fixed length,
// which the compiler turns into a few moves instead of a call.
void copy_tile_row(uint8_t* target, const uint8_t* source, size_t length) {
    constexpr size_t game_tile_row_bytes = 32;
    if (length == game_tile_row_bytes)
        std::memcpy(target, source, game_tile_row_bytes);
    else
        std::memcpy(target, source, length);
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

void overlay_row(uint8_t* target, const uint8_t* source, const uint8_t* mask,
                 const draw_geometry& g) {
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

// Pixel row r of one cell, layer by layer from the bottom: base, shore, NPC.
void draw_tile_row(uint8_t* target, const cell_sources& cell, int r, const draw_geometry& g) {
    const size_t row = r * g.sheet_stride;
    if (cell.base != nullptr)
        copy_tile_row(target, cell.base + row, g.tile_row_bytes);
    else
        std::memset(target, 0, g.tile_row_bytes);
    const size_t mask_row = r * g.mask_stride;
    if (cell.shore != nullptr)
        overlay_row(target, cell.shore + row, cell.shore_mask + mask_row, g);
    if (cell.npc != nullptr)
        overlay_row(target, cell.npc + row, cell.npc_mask + mask_row, g);
}

draw_geometry geometry_of(const tile_sheet* shapes) {
    draw_geometry g;
    g.tile_width = shapes->tile_width;
    g.tile_height = shapes->tile_height;
    g.bytes_per_pixel = shapes->bytes_per_pixel;
    g.tile_row_bytes = static_cast<size_t>(g.tile_width) * g.bytes_per_pixel;
    g.sheet_stride = g.tile_row_bytes * sheet_tiles_per_row;
    g.mask_stride = static_cast<size_t>(g.tile_width) * sheet_tiles_per_row;
    g.image_stride = g.tile_row_bytes * map_columns;
    return g;
}

}  // namespace

void prepare_map_drawing(map_drawing* drawing, const tile_sheet* shapes, const tile_sheet* masks,
                         const map_entry* entry, const map_record* record,
                         const draw_options* options) {
    drawing->shapes = shapes;
    drawing->masks = masks;
    decide_map_cells(entry, record, options, &drawing->cells);
}

size_t map_row_bytes(const tile_sheet* shapes) {
    return geometry_of(shapes).image_stride;
}

void draw_map_band(const map_drawing* drawing, int band, uint8_t* first_row, ptrdiff_t stride) {
    const draw_geometry g = geometry_of(drawing->shapes);
    const uint8_t* mask_pixels = drawing->masks != nullptr ? drawing->masks->pixels : nullptr;
    cell_sources cells[map_columns];
    for (int x = 0; x < map_columns; ++x) {
        const map_cell& cell = drawing->cells.cells[band][x];
        cells[x] =
            cell_from_tiles(cell.base, cell.shore, cell.npc, drawing->shapes, mask_pixels, g);
    }
    // A pixel row at a time, across all 64 cells, so that each row is written front to back.
    uint8_t* target = first_row;
    for (int r = 0; r < g.tile_height; ++r, target += stride) {
        for (int x = 0; x < map_columns; ++x)
            draw_tile_row(target + x * g.tile_row_bytes, cells[x], r, g);
    }
}

void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, const draw_options* options) {
    map_drawing drawing;
    prepare_map_drawing(&drawing, shapes, masks, entry, record, options);
    const size_t row_bytes = map_row_bytes(shapes);
    const size_t band_bytes = row_bytes * static_cast<size_t>(shapes->tile_height);
    for (int band = 0; band < map_rows; ++band) {
        draw_map_band(&drawing, band, image->pixels + band * band_bytes,
                      static_cast<ptrdiff_t>(row_bytes));
    }
}
