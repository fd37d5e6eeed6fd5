// "--list": what a run would write, and what the disk image holds.
#pragma once

#include "driver/run_settings.h"

// Prints the map catalogue (row, output file name, title) and the root directory of the
// disk image; writes nothing. Returns the exit status: 0, or 1 when the image can't be read.
int list_disk_image(const run_settings* settings);
