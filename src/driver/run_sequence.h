// The run: obtain the tile sheets, write the exports, load the maps, draw and write them.
#pragma once

#include "driver/run_settings.h"

// 0 when every chosen map (all 31 without --map) and every export was written, 1 otherwise.
int run_sequence(const run_settings* settings);
