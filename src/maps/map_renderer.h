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

void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, int time_doors, int no_npcs,
              int no_shores);
