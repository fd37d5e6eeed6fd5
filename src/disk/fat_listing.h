// A listing of the root directory of an open fat_volume, one line per file.
#pragma once

#include "disk/fat_volume.h"

// Prints a heading and then, in directory order, one line for each file and directory of
// the root directory: name, size, date, time, attribute letters and first cluster. Entries
// never used (first byte 0x00), deleted entries (0xE5) and long-name pieces are left out; a
// volume label is printed on a line of its own. Returns the number of lines for files.
int fat_volume_list_root(const fat_volume* volume);
