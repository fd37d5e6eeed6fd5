// The drawings of the demo tile art, shared by the ground art, figure art and tile sets.
#pragma once

#include <cstdint>

#include "demo_painter.h"
#include "demo_random.h"
#include "tiles/disk_tiles.h"

namespace demo {

// The art places its shapes by pixel on a 32 x 32 tile.
static_assert(disk_tile_size == 32);

// Ground: the terrain tiles (bin_tile::plains to bin_tile::deep_water), opaque.
void draw_terrain(painter& d, int tile, random_source& random);
// Buildings, floors and furniture (bin_tile::bridge to bin_tile::tree), opaque.
void draw_structure(painter& d, int tile, random_source& random);
// The time door: a glowing oval gate on plain ground, drawn opaque like any base tile.
void draw_time_door(painter& d, random_source& random);
// Streets are not terrain: they keep their look on the planets, where terrain changes.
void draw_street(painter& d, random_source& random);
// Settlements on the planets, on bare black rock so that they suit every planet's ground.
void draw_planet_site(painter& d, int tile);
// A shore overlay; the bits of water_sides say which neighbours are water: 1 north, 2 east,
// 4 south, 8 west. The water side is opaque, the land side see-through.
void draw_shore(painter& d, int water_sides);

// Figures on a see-through background, outlined in black: one of 16 people (tiles from
// bin_tile::first_person), of 32 creatures (from bin_tile::first_monster) and of 15 props
// (from bin_tile::first_prop).
void draw_person(painter& d, int index);
void draw_creature(painter& d, int index);
void draw_prop(painter& d, int index);

}  // namespace demo
