// Loading the 31 map records from "MAP.DAT" and "HEAP.DAT" of the disk image.
#pragma once

#include <cstdint>

#include "maps/map_catalogue.h"

// 0, or -1 after printing why; on failure no record has been written.
int read_map_data(const char* image_path, uint32_t header_offset, const map_entry* catalogue,
                  map_record* records);
