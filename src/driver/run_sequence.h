// The run: obtain the tile sheets, write the exports, load the maps, draw and write them.
#pragma once

#include "driver/run_settings.h"
#include "tiles/tile_sheet.h"

// 0 when every chosen map (all 31 without --map) and every export was written, 1 otherwise.
int run_sequence(const run_settings* settings);

// Reads the pictures of -s and -m into empty sheets, as the maps are drawn from them: without
// -m (and without -M) the mask is the shape picture's transparency, where it has one (masks is
// otherwise left empty). 0, or -1 after printing why.
int read_sheet_pictures(const run_settings* settings, tile_sheet* shapes, tile_sheet* masks);
