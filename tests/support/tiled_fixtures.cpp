/*
 * Builds a sample_tiled_map by filling the three layer grids with gids that come from simple
 * arithmetic on each cell's column and row. It then points the tiled_map record at those vectors
 * and adds one NPC object for each entry of the table below. The record keeps pointers into the
 * sample's vectors, so the sample has to outlive any use of the map.
 */
#include "tiled_fixtures.h"

namespace {

// One NPC table slot and its raw entry bytes, laid out as the comment below gives.
struct sample_entry {
    int32_t slot;
    uint8_t entry[npc_entry_size];
};

// Column, row, two unused bytes, tile, three unused bytes.
constexpr sample_entry sample_entries[] = {
    {0, {2, 3, 11, 12, 20, 13, 14, 15}},  //
    {3, {63, 63, 0, 0, 159, 0, 0, 255}},  //
    {4, {40, 20, 1, 2, 200, 3, 4, 5}},    // no picture
    {9, {0, 10, 0, 0, 5, 0, 0, 0}},       //
    {12, {2, 3, 0, 0, 30, 0, 0, 0}},      // same cell as slot 0
    {20, {70, 5, 0, 0, 7, 0, 0, 0}},      // off the grid
};

}  // namespace

void make_sample_tiled_map(sample_tiled_map* sample, int tile_width, int tile_height,
                           bool overlays) {
    // Without overlays, the shores, figures and NPC gids use the opaque tileset's first gid as
    // well.
    const uint32_t overlay_first = overlays ? overlay_first_gid : opaque_first_gid;
    sample->ground.assign(map_grid_size, 0);
    sample->shores.assign(map_grid_size, 0);
    sample->figures.assign(map_grid_size, 0);
    for (int r = 0; r < map_rows; ++r) {
        for (int c = 0; c < map_columns; ++c) {
            const int i = r * map_columns + c;
            // Ground stays 0 (empty) where 5c+3r is a multiple of 17, as at (0, 0) or (1, 4),
            // where 5+12=17.
            if ((c * 5 + r * 3) % 17 != 0)
                sample->ground[i] =
                    tile_gid((c * 7 + r * 11) % tiled_tileset_tiles, opaque_first_gid);
            // For example, (0, 0) gets tile 100 and (1, 3) gets 100+(3+3)%15 = 106.
            if ((c + r) % 4 == 0)  // one of the shore tiles, 100 to 114
                sample->shores[i] = tile_gid(100 + (c * 3 + r) % 15, overlay_first);
            // Figures go where c*r%9 is 1: (1, 1) gets tile 3 from the overlay set (odd column),
            // and (2, 5) gets tile 12 from the opaque set.
            if ((c * r) % 9 == 1) {
                const int tile = (c + r * 2) % tiled_tileset_tiles;
                sample->figures[i] = tile_gid(tile, c % 2 != 0 ? overlay_first : opaque_first_gid);
            }
        }
    }
    tiled_map& map = sample->map;
    // The reset clears object_count so that the appends below start from slot 0 when the sample is
    // reused.
    map = tiled_map{};
    map.columns = map_columns;
    map.rows = map_rows;
    map.tile_width = tile_width;
    map.tile_height = tile_height;
    map.catalogue_row = 1;
    map.title = "Legends Minax's Castle";
    map.period = -1;
    map.background_rgb = 0x123456;
    map.tileset_count = overlays ? 2 : 1;
    map.tilesets[0] = {opaque_first_gid, "tiles.tsx"};
    map.tilesets[1] = {overlay_first_gid, "overlays.tsx"};
    map.layer_count = 3;
    map.layers[0] = {"ground", sample->ground.data()};
    map.layers[1] = {"shores", sample->shores.data()};
    map.layers[2] = {"figures", sample->figures.data()};
    for (const sample_entry& e : sample_entries) {
        tiled_npc_object& object = map.objects[map.object_count++];
        object.slot = e.slot;
        object.column = e.entry[npc_entry_x];
        object.row = e.entry[npc_entry_y];
        object.tile = e.entry[npc_entry_tile];
        // These are the entry bytes that are not column, row or tile; each is kept with its
        // offset.
        for (int offset : {2, 3, 5, 6, 7})
            object.unused[object.unused_count++] = {offset, e.entry[offset]};
        object.gid = tile_gid(e.entry[npc_entry_tile], overlay_first);
    }
}
