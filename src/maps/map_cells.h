// What each cell of a map shows: the one place that decides base tile, shore overlay and
// figure, used by the renderer and by every export of the maps' cells.
#pragma once

#include <cstdint>

#include "maps/map_catalogue.h"
#include "tiles/tile_sheet.h"

// Tile numbers with a fixed role.
constexpr int ground_tile = 0;
constexpr int planet_tile_last = 12;
constexpr int pluto_trigger_tile = 4;
constexpr int time_door_tile = 43;
constexpr int shore_tile_first = 100;
constexpr int shore_tile_last = 114;
// 0 is also the empty NPC slot, so it never names an overlay.
constexpr int no_tile = 0;

// What the user asked to draw differently; all false draws the maps as they are.
struct draw_options {
    bool time_doors = false;  // the doors of the map's period cover their cells
    bool no_npcs = false;     // no figures
    bool no_shores = false;   // shore cells show plain ground
};

// The layers of one cell, from the bottom. Tile numbers from 160 up have no picture in the
// sheets: such a base draws zero bytes, and an overlay without a picture is absent (no_tile).
struct map_cell {
    int32_t base;   // base tile after the planet offset and the time doors
    int32_t shore;  // shore overlay, or no_tile
    int32_t npc;    // the cell's first present NPC, or no_tile
};

struct map_cells {
    map_cell cells[map_rows][map_columns];
    // False when -n or the tile-4 rule leaves out every figure of the map.
    bool figures_shown;
};

// Decides every cell of one map for the given options.
void decide_map_cells(const map_entry* entry, const map_record* record, const draw_options* options,
                      map_cells* cells);
