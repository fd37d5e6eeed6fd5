// Composes one map picture from the tile sheets, a catalogue row and its record.
#pragma once

#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "tiles/tile_sheet.h"

// Tile numbers with a fixed role.
constexpr int ground_tile = 0;
constexpr int planet_tile_last = 12;
constexpr int pluto_trigger_tile = 4;
constexpr int time_door_tile = 43;
constexpr int shore_tile_first = 100;
constexpr int shore_tile_last = 114;

// What the user asked to draw differently; all false draws the maps as they are.
struct draw_options {
    bool time_doors = false;  // the doors of the map's period cover their cells
    bool no_npcs = false;     // no figures
    bool no_shores = false;   // shore cells show plain ground
};

void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, const draw_options* options);
