// The run: obtain the tile sheets, load the maps, draw and write all 31 of them.
#pragma once

#include "driver/run_settings.h"

// 0 when all 31 maps were written, 1 otherwise.
int run_sequence(const run_settings* settings);
