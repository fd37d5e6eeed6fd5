// The demo world maps: land and sea from noise, terrain by height, settlements and monsters.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "demo_map_grid.h"
#include "demo_map_layout.h"
#include "demo_tile_numbers.h"

namespace demo {

namespace {

// temperate and ravaged worlds draw from bin_tile, and both planet kinds draw from planet_tile.
enum class climate { temperate, ravaged, inner_planet, outer_planet };

struct world_plan {
    int slot;
    climate kind;
    uint32_t seed;
    // The share of cells set to at least sea level, before the kept cells and the sea ring are
    // applied.
    int land_percent;
    int scale;               // size of the land masses, in cells
    // A row index into plains_by_lowland, so it must be 0 to 3.
    int lowland;             // which plain a planet is mostly covered with, 0 to 3
    std::vector<cell> keep;  // cells that must be plain land: time doors, fixed figures
    bool monsters;           // gets an NPC table of its own
};

// The terrain of a land cell from its height rank among the land cells (0 lowest to 99
// highest) and a second noise value for how wet it is.
uint8_t world_terrain(const world_plan& plan, int rank, int wet, random_source& random) {
    using namespace bin_tile;
    // Height bands win over wetness. Rank 80 gives hills whatever the wetness, while rank 50 with
    // wet 160 gives forest.
    if (plan.kind == climate::temperate) {
        if (rank > 96)
            return snow;
        if (rank > 88)
            return mountains;
        if (rank > 76)
            return hills;
        if (wet > 150)
            return rank < 15 ? swamp : forest;
        if (wet > 122)
            return rank < 30 ? grass : scrub;
        if (wet < 80)
            return desert;
        // The random draw happens only for cells that fall through to here. Because the same
        // random_source later places settlements, the terrain decides which draws they receive.
        const int sprinkle = random.below(16);
        return sprinkle == 0 ? farmland : sprinkle == 1 ? rocks : plains;
    }
    if (plan.kind == climate::ravaged) {
        if (rank > 90)
            return mountains;
        // A nonzero draw gives badlands and a zero draw gives lava.
        if (rank > 78)
            return random.below(3) ? badlands : lava;
        if (rank > 66)
            return hills;
        if (wet > 160)
            return swamp;
        if (wet > 135)
            return scrub;
        if (wet < 115)
            return desert;
        return plains;
    }
    using namespace planet_tile;
    // The draw is made for every planet cell. Sprinkles 0 to 2 put special features at any height.
    const int sprinkle = random.below(40);
    if (sprinkle == 0)
        return crystals;
    if (sprinkle == 1)
        return vents;
    if (sprinkle == 2)
        return fissures;
    if (rank > 93)
        return peaks;
    if (rank > 87)
        return mesa;
    if (rank > 80)
        return boulders;
    // On outer planets, wet cells become craters rather than pools.
    if (rank > 74 || (wet > 165 && plan.kind == climate::outer_planet))
        return craters;
    if (wet > 165)
        return pool;
    static const uint8_t plains_by_lowland[4][3] = {{plain, dust, rough},
                                                    {dust, dark_plain, plain},
                                                    {dunes, plain, dust},
                                                    {rough, plain, dark_plain}};
    const uint8_t* choice = plains_by_lowland[plan.lowland];
    // Wet above 130 takes column 2, wet below 95 takes column 1, and the range between takes
    // column 0.
    return wet > 130 ? choice[2] : wet < 95 ? choice[1] : choice[0];
}

void build_world(const world_plan& plan, grid& g, npc_table& npcs) {
    const bool planet = plan.kind == climate::inner_planet || plan.kind == climate::outer_planet;
    // Height: fractal noise, pulled down towards the edges on the worlds ringed by sea.
    std::array<int, map_grid_size> height{};
    // Off planets, cells within 10 of the border drop by (10 - edge) * 9. That is 90 at the border
    // and 9 at edge 9, which sinks the rim below sea level.
    for (int y = 0; y < map_rows; ++y)
        for (int x = 0; x < map_columns; ++x) {
            int h = fractal_noise(x, y, plan.scale, plan.seed);
            const int edge =
                std::min(std::min(x, y), std::min(map_columns - 1 - x, map_rows - 1 - y));
            if (!planet && edge < 10)
                h -= (10 - edge) * 9;
            height[cell_index(x, y)] = h;
        }
    std::array<int, map_grid_size> sorted = height;
    std::sort(sorted.begin(), sorted.end());
    // Sea level is the height found (100 - land_percent)% of the way up the sorted list. With 42%
    // land, it is the value at 58% of the grid. Ties at that height can add more land.
    const int sea_level =
        sorted[static_cast<size_t>(map_grid_size * (100 - plan.land_percent) / 100)];
    std::array<bool, map_grid_size> land{};
    for (size_t i = 0; i < land.size(); ++i) land[i] = height[i] >= sea_level;
    // Each kept cell forces its 3x3 neighbourhood to land, skipping cells off the map.
    for (const cell& c : plan.keep)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(c.x + dx, c.y + dy))
                    land[cell_index(c.x + dx, c.y + dy)] = true;
    // This runs after the kept cells, so the border ring stays sea even next to a kept cell.
    if (!planet) {  // the outermost ring is always open sea
        for (int x = 0; x < map_columns; ++x)
            land[cell_index(x, 0)] = land[cell_index(x, map_rows - 1)] = false;
        for (int y = 0; y < map_rows; ++y)
            land[cell_index(0, y)] = land[cell_index(map_columns - 1, y)] = false;
    }

    random_source random(plan.seed);
    std::vector<int> land_heights;
    for (size_t i = 0; i < land.size(); ++i)
        if (land[i])
            land_heights.push_back(height[i]);
    std::sort(land_heights.begin(), land_heights.end());
    for (int y = 0; y < map_rows; ++y)
        for (int x = 0; x < map_columns; ++x) {
            const size_t i = cell_index(x, y);
            if (!land[i]) {
                g[i] = bin_tile::water;
                continue;
            }
            const auto below =
                std::lower_bound(land_heights.begin(), land_heights.end(), height[i]);
            // Rank is the number of land heights strictly lower, times 100, divided by the land
            // count. With 1000 land cells and 950 lower, rank is 95. lower_bound gives equal
            // heights the same rank. The division only runs for land cells, so the count is never
            // zero there.
            const int rank = static_cast<int>((below - land_heights.begin()) * 100 /
                                              static_cast<long>(land_heights.size()));
            // Wetness uses seed + 7, so its pattern does not follow the height.
            g[i] = world_terrain(plan, rank, fractal_noise(x, y, 16, plan.seed + 7), random);
        }
    // The kept cells themselves become plains after terrain is chosen.
    for (const cell& c : plan.keep) at(g, c.x, c.y) = bin_tile::plains;
    add_shores(g);

    // Settlements on dry inland cells, apart from each other and from the kept cells.
    const auto open_land = [&](int x, int y) {
        // A cell counts as open only if it is on the map, is terrain, and lies more than two cells
        // in either axis from every kept cell.
        if (!inside(x, y) || !is_terrain(at(g, x, y)))
            return false;
        for (const cell& c : plan.keep)
            if (std::abs(c.x - x) <= 2 && std::abs(c.y - y) <= 2)
                return false;
        return true;
    };
    std::vector<cell> placed;
    using namespace bin_tile;
    // Sites are placed in this fixed order. If tries run out, the ones at the end are left out.
    const std::array<uint8_t, 8> sites =
        planet ? std::array<uint8_t, 8>{colony, colony, beacon, mine, colony, mine, beacon, colony}
               : std::array<uint8_t, 8>{town, town, castle, town, cave, tower, cave, town};
    size_t next = 0;
    // A site needs its whole 3x3 block open and a Manhattan distance of at least 12 from every
    // earlier site. After 3000 tries the loop stops, even if fewer than eight sites are placed.
    for (int tries = 0; tries < 3000 && next < sites.size(); ++tries) {
        const int x = random.between(3, map_columns - 4), y = random.between(3, map_rows - 4);
        bool ok = open_land(x, y);
        for (int dy = -1; dy <= 1 && ok; ++dy)
            for (int dx = -1; dx <= 1 && ok; ++dx) ok = open_land(x + dx, y + dy);
        for (const cell& p : placed)
            if (std::abs(p.x - x) + std::abs(p.y - y) < 12)
                ok = false;
        if (!ok)
            continue;
        at(g, x, y) = sites[next++];
        placed.push_back({x, y});
    }

    if (plan.monsters) {
        // The returned value becomes the starting slot for the sea serpents that follow.
        int placed_npcs = scatter_npcs(npcs, 0, 24, random, open_land, [](random_source& r) {
            return bin_tile::first_monster + r.below(15);
        });
        scatter_npcs(
            npcs, placed_npcs, 4, random,
            [&](int x, int y) { return at(g, x, y) == bin_tile::deep_water; },
            [](random_source&) { return bin_tile::sea_serpent; });
    }
}

// The cells that must stay plain open land: the time doors of a period's world map, and
// the fixed figures of the one world map that has them.
std::vector<cell> door_cells(int period) {
    std::vector<cell> cells;
    // Returns one cell per time-door entry listed for the period.
    for (const door_position& door : time_doors[period]) cells.push_back({door.x, door.y});
    return cells;
}

std::vector<cell> fixed_figure_cells() {
    std::vector<cell> cells;
    // fixed_npc_table is a flat array of npc_entry_size-byte records. Each record's x and y are
    // read at fixed offsets within it.
    for (size_t entry = 0; entry < std::size(fixed_npc_table) / npc_entry_size; ++entry)
        cells.push_back({fixed_npc_table[entry * npc_entry_size + npc_entry_x],
                         fixed_npc_table[entry * npc_entry_size + npc_entry_y]});
    return cells;
}

std::vector<world_plan> world_plans() {
    // Slots 27 to 40. Only slot 27 has monsters. Planets keep no cells except slot 39, which keeps
    // the fixed figures.
    return {
        {27, climate::temperate, 101, 42, 16, 0, door_cells(0), true},
        {28, climate::temperate, 102, 50, 32, 0, door_cells(1), false},
        {29, climate::temperate, 103, 40, 16, 0, door_cells(2), false},
        {30, climate::temperate, 104, 38, 16, 0, door_cells(3), false},
        {31, climate::ravaged, 105, 40, 16, 0, door_cells(4), false},
        {32, climate::inner_planet, 106, 90, 16, 0, {}, false},
        {33, climate::inner_planet, 107, 72, 32, 2, {}, false},
        {34, climate::outer_planet, 108, 86, 16, 3, {}, false},
        {35, climate::outer_planet, 109, 70, 32, 2, {}, false},
        {36, climate::outer_planet, 110, 80, 16, 1, {}, false},
        {37, climate::outer_planet, 111, 66, 16, 0, {}, false},
        {38, climate::outer_planet, 112, 60, 32, 2, {}, false},
        {39, climate::outer_planet, 113, 84, 16, 1, fixed_figure_cells(), false},
        {40, climate::outer_planet, 114, 78, 16, 3, {}, false},
    };
}

}  // namespace

void lay_out_worlds(demo_maps* maps) {
    for (const world_plan& plan : world_plans()) {
        grid g{};
        npc_table npcs{};
        build_world(plan, g, npcs);
        store_map(maps, plan.slot, g, npcs);
    }
}

}  // namespace demo
