// The run's export for Tiled: the tilesets made from the run's sheets, and one map file per
// map filled from the cell decisions the renderer draws from (map_cells), so that Tiled shows
// what the pictures show.
#pragma once

#include <cstdint>

#include "maps/map_catalogue.h"
#include "maps/map_cells.h"
#include "tiled/tiled_files.h"
#include "tiles/tile_sheet.h"

static_assert(npc_entry_count <= tiled_max_objects && npc_entry_size <= tiled_max_unused_bytes);

// The files beside the maps' .tmx files in the output folder.
constexpr const char* tiled_tiles_picture = "u2.tiles.png";
constexpr const char* tiled_tiles_tileset = "u2.tiles.tsx";
constexpr const char* tiled_overlays_picture = "u2.overlays.png";
constexpr const char* tiled_overlays_tileset = "u2.overlays.tsx";
constexpr const char* tiled_map_extension = ".tmx";

// Writes the picture of a tileset: the shape sheet's 16 x 10 tiles, opaque in the sheet's own
// bit count and palette (masks null), or with the mask sheet as transparency (an RGBA PNG,
// alpha 0 where the mask byte is not 0). Asks the overwrite question first. 0, or -1 after
// printing why (also when the user said no).
int write_tileset_picture(const char* path, const tile_sheet* shapes, const tile_sheet* masks,
                          bool overwrite);
// Writes the .tsx of the opaque tileset ("u2.tiles.png") or of the see-through one
// ("u2.overlays.png"), with the shape sheet's tile size. Asks the overwrite question first.
// 0, or -1 after printing why.
int write_tileset_file(const char* path, const tile_sheet* shapes, bool see_through,
                       bool overwrite);

// What the renderer draws under a base tile without a picture, as 0xRRGGBB: palette entry 0 of an
// indexed sheet, black otherwise.
int32_t tiled_background_rgb(const tile_sheet* shapes);

// One map's record for write_tiled_map and the cells and gids it points into. About 100 KB:
// made once for a run.
struct tiled_map_work {
    map_cells cells;
    uint32_t gids[tiled_max_layers][map_grid_size];
    tiled_map map;
};

// Fills work->map for catalogue row `row`: "ground" (every base tile), "shores" (unless the
// options leave shores out) and "figures" (unless no figure is shown), drawn from the
// see-through tileset when a mask is in use, from the opaque one otherwise; every present
// entry of the NPC table (tile not 0), those off the grid included, as an object.
void fill_tiled_map(int row, const map_record* record, const tile_sheet* shapes, bool see_through,
                    const draw_options* options, tiled_map_work* work);
// Fills and writes the .tmx of one map (write_tiled_map asks the overwrite question). 0, or -1
// after printing why.
int write_map_tiled(const char* path, int row, const map_record* record, const tile_sheet* shapes,
                    bool see_through, const draw_options* options, bool overwrite,
                    tiled_map_work* work);
