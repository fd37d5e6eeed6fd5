// The tile numbers of the demo tile files by role, shared by the tile art and the map layout.
#pragma once

#include "maps/map_renderer.h"

namespace demo {

// "U2TILE.BIN": terrain, water, buildings, figures and shore overlays.
namespace bin_tile {
constexpr int plains = ground_tile, grass = 1, scrub = 2, forest = 3, hills = 4, mountains = 5,
              swamp = 6, desert = 7, badlands = 8, farmland = 9, snow = 10, lava = 11, rocks = 12,
              water = 13, deep_water = 14, bridge = 15, brick_wall = 16, stone_wall = 17,
              stone_floor = 18, wood_floor = 19, door = 20, counter = 21, window_wall = 22,
              town = 23, castle = 24, cave = 25, tower = 26, throne = 27, bed = 28, chest = 29,
              fountain = 30, tree = 31, first_person = 32, time_door = time_door_tile,
              first_monster = 48, first_prop = 80, colony = 95, beacon = 96, mine = 97, street = 98,
              first_shore = shore_tile_first, count = shore_tile_last + 1;
// Figures the map layout places by role.
constexpr int merchant = first_person + 2, townsman = first_person + 3, king = first_person + 7,
              dragon = first_monster + 7, daemon = first_monster + 8,
              sea_serpent = first_monster + 9;
}  // namespace bin_tile

// "U2TILE.BI1" and "U2TILE.BI2": the same 13 planet ground roles in two climates.
namespace planet_tile {
constexpr int plain = 0, dust = 1, rough = 2, craters = 3, peaks = 4, boulders = 5, dunes = 6,
              fissures = 7, crystals = 8, vents = 9, dark_plain = 10, mesa = 11, pool = 12,
              count = planet_tile_last + 1;
}

}  // namespace demo
