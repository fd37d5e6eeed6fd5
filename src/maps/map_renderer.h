// Composes one map picture from the tile sheets, a catalogue row and its record.
#pragma once

#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_cells.h"
#include "tiles/tile_sheet.h"

void draw_map(image_buffer* image, const tile_sheet* shapes, const tile_sheet* masks,
              const map_entry* entry, const map_record* record, const draw_options* options);
