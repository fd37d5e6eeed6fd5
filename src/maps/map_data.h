// Loading the 31 map records from "MAP.DAT" and "HEAP.DAT" of the disk image.
#pragma once

#include <cstdint>

#include "disk/fat_volume.h"
#include "maps/map_catalogue.h"

// 0, or -1 after printing why; on failure no record has been written. image_path names the
// image in the lines.
int read_map_data_from_volume(const fat_volume* volume, const char* image_path,
                              const map_entry* catalogue, map_record* records);
// The same from the image file, opened for this read alone.
int read_map_data(const char* image_path, uint32_t header_offset, const map_entry* catalogue,
                  map_record* records);
