/*
 * Turns the run's tile sheets and one map's cell decisions into the records that the Tiled writers
 * take. write_tileset_picture checks the sheets, then hands write_output_file a job whose body
 * writes a paletted PNG, or an RGBA one when a mask sheet is given. write_tileset_file describes
 * one of the two tilesets. fill_tiled_map runs decide_map_cells, then fills work's gid arrays and
 * the map that points into them, so work must stay alive through the write_tiled_map call in
 * write_map_tiled. Overlay tiles use the see-through tileset's first gid only when see_through is
 * set.
 */
#include "maps/tiled_export.h"

#include <cstdio>

#include "bitmap/bitmap_file.h"
#include "maps/sheet_export.h"
#include "output/output_file.h"
#include "png/png_file.h"

namespace {

// The layer keeps the name and gids pointers rather than copies, so both must outlive the map's
// writing. fill_tiled_map adds one to three layers for each map.
void add_layer(tiled_map* map, const char* name, const uint32_t* gids) {
    map->layers[map->layer_count++] = tiled_layer{name, gids};
}

// Carries write_tileset_picture's locals to write_tileset_body through write_output_file's const
// void* job. All three point at objects that live until the write returns.
struct tileset_picture_job {
    const bitmap_header* header;
    const image_buffer* view;
    const tile_sheet* masks;  // or null: an opaque tileset
};

// Hands back the PNG writer's result unchanged, and write_output_file counts a negative one as a
// failed write. With a mask, its pixels are read over the same grid as the view's pixels.
int write_tileset_body(FILE* file, const void* job) {
    const auto* picture = static_cast<const tileset_picture_job*>(job);
    const image_buffer* view = picture->view;
    if (picture->masks == nullptr)
        return write_png(file, picture->header, view->palette, view->pixels);
    return write_png_rgba(file, picture->header, view->palette, view->pixels,
                          picture->masks->pixels);
}

// The entry's cell and tile, and its other bytes as they are stored.
void fill_npc_object(int slot, const uint8_t* entry, tiled_npc_object* object) {
    object->slot = slot;
    object->column = entry[npc_entry_x];
    object->row = entry[npc_entry_y];
    object->tile = entry[npc_entry_tile];
    object->unused_count = 0;
    // Every byte except the three named ones goes into unused with its offset, so the whole entry
    // can be rebuilt. The header's static_assert keeps npc_entry_size within the unused array.
    for (int offset = 0; offset < npc_entry_size; ++offset) {
        if (offset != npc_entry_x && offset != npc_entry_y && offset != npc_entry_tile)
            object->unused[object->unused_count++] = {offset, entry[offset]};
    }
}

}  // namespace

int write_tileset_picture(const char* path, const tile_sheet* shapes, const tile_sheet* masks,
                          bool overwrite) {
    image_buffer view;
    bitmap_header header;
    // The view is filled first because the header takes its width, height and bit count from it.
    // When view_sheet_as_image fails, its own line is printed before this one.
    if (view_sheet_as_image(shapes, &view) < 0 ||
        make_bitmap_header(&header, view.width, view.height,
                           static_cast<uint16_t>(view.bit_count)) < 0) {
        std::puts("error: create tileset picture header");
        return -1;
    }
    // The mask is read one byte a pixel over the shape sheet's 16 x 10 tiles.
    if (masks != nullptr &&
        (masks->pixels == nullptr || masks->bytes_per_pixel != 1 ||
         masks->tile_width != shapes->tile_width || masks->tile_height != shapes->tile_height)) {
        std::puts("error: mask sheet does not match the shape sheet");
        return -1;
    }
    // The job points at header and view in this frame. write_output_file runs the body before it
    // returns, so both stay valid.
    const tileset_picture_job job{&header, &view, masks};
    return write_output_file(path, overwrite, "PNG", write_tileset_body, &job);
}

int write_tileset_file(const char* path, const tile_sheet* shapes, bool see_through,
                       bool overwrite) {
    // The name and picture chosen here have to match the tileset use that fill_tiled_map sets for
    // the same see_through value.
    const tiled_tileset tileset{see_through ? "overlays" : "tiles", shapes->tile_width,
                                shapes->tile_height,
                                see_through ? tiled_overlays_picture : tiled_tiles_picture};
    return write_tiled_tileset(path, &tileset, overwrite);
}

// Above 8 bits there is no palette index to take, so the result is 0, which is black. For example,
// entry 0 with red 0x12, green 0x34 and blue 0x56 gives 0x123456.
int32_t tiled_background_rgb(const tile_sheet* shapes) {
    if (shapes->bit_count > 8 || shapes->palette == nullptr)
        return 0;
    const palette_entry& first = shapes->palette[0];
    return first.red << 16 | first.green << 8 | first.blue;
}

void fill_tiled_map(int row, const map_record* record, const tile_sheet* shapes, bool see_through,
                    const draw_options* options, tiled_map_work* work) {
    // row must be a valid index into map_catalogue.
    const map_entry* entry = &map_catalogue[row];
    decide_map_cells(entry, record, options, &work->cells);
    // Without a mask the renderer draws an overlay whole, as the opaque tileset shows it.
    const uint32_t overlay_first = see_through ? overlay_first_gid : opaque_first_gid;

    tiled_map* map = &work->map;
    *map = tiled_map{};
    map->columns = map_columns;
    map->rows = map_rows;
    map->tile_width = shapes->tile_width;
    map->tile_height = shapes->tile_height;
    map->catalogue_row = row;
    map->title = entry->title;
    map->period = entry->period;
    // Base tiles without a picture are empty cells; the editor shows this colour there.
    map->background_rgb = tiled_background_rgb(shapes);
    // Both tileset uses are filled, but tileset_count leaves the overlays use out of an opaque
    // map. In an opaque map the overlay gids start at opaque_first_gid instead.
    map->tileset_count = see_through ? 2 : 1;
    map->tilesets[0] = tiled_tileset_use{opaque_first_gid, tiled_tiles_tileset};
    map->tilesets[1] = tiled_tileset_use{overlay_first_gid, tiled_overlays_tileset};

    // All three arrays are filled for every cell. A layer left out of the map is simply not
    // pointed at.
    uint32_t* ground = work->gids[0];
    uint32_t* shores = work->gids[1];
    uint32_t* figures = work->gids[2];
    add_layer(map, "ground", ground);
    if (!options->no_shores)
        add_layer(map, "shores", shores);
    if (work->cells.figures_shown)
        add_layer(map, "figures", figures);
    for (int y = 0; y < map_rows; ++y) {
        for (int x = 0; x < map_columns; ++x) {
            const map_cell& cell = work->cells.cells[y][x];
            const int i = y * map_columns + x;
            ground[i] = tile_gid(cell.base, opaque_first_gid);
            // Gid 0 is Tiled's empty cell, used wherever the cell holds no_tile.
            shores[i] = cell.shore != no_tile ? tile_gid(cell.shore, overlay_first) : 0;
            figures[i] = cell.npc != no_tile ? tile_gid(cell.npc, overlay_first) : 0;
        }
    }

    // The whole table, so that figures hidden by an earlier entry on their cell, or standing
    // off the grid, can still be seen and the table rebuilt.
    for (int slot = 0; slot < npc_entry_count; ++slot) {
        // Each slot is npc_entry_size bytes into record->npcs. At most npc_entry_count objects are
        // added, which the header's static_assert keeps within tiled_max_objects.
        const uint8_t* bytes = record->npcs + slot * npc_entry_size;
        // A tile byte of 0 marks an empty slot. Skipped slots leave gaps in the slot numbers of
        // the objects.
        if (bytes[npc_entry_tile] == 0)
            continue;
        tiled_npc_object* object = &map->objects[map->object_count++];
        fill_npc_object(slot, bytes, object);
        // The object's gid comes from the same tileset start as the figures layer, so the two
        // agree.
        object->gid = tile_gid(bytes[npc_entry_tile], overlay_first);
    }
}

int write_map_tiled(const char* path, int row, const map_record* record, const tile_sheet* shapes,
                    bool see_through, const draw_options* options, bool overwrite,
                    tiled_map_work* work) {
    fill_tiled_map(row, record, shapes, see_through, options, work);
    return write_tiled_map(path, &work->map, overwrite);
}
