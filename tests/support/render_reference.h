// A plain, per-pixel rendering of a map, written straight from the drawing rules, for
// comparing the fast renderer against. Slow on purpose: no lookup tables, no row copies.
#pragma once

#include <cstdint>
#include <vector>

#include "maps/map_catalogue.h"
#include "maps/map_renderer.h"
#include "tiles/tile_sheet.h"

std::vector<uint8_t> render_reference(const tile_sheet& shapes, const tile_sheet& masks,
                                      const map_entry& entry, const map_record& record,
                                      const draw_options& options);
