// Cell access, shore tiles, NPC entries and slot storage for the demo maps.
#include "demo_map_grid.h"

#include <algorithm>

#include "demo_tile_numbers.h"

namespace demo {

namespace {

// Gives the number of NPC tables that fit in the heap file. Map slots at or beyond this number
// have no NPC table stored.
constexpr int heap_slots = heap_file_size / npc_table_size;

}  // namespace

// Does no bounds check; callers test inside() first or stay within the map by their loop limits.
size_t cell_index(int x, int y) {
    return static_cast<size_t>(y * map_columns + x);
}

bool inside(int x, int y) {
    return x >= 0 && x < map_columns && y >= 0 && y < map_rows;
}

// Returns a writable reference with no bounds check, like cell_index.
uint8_t& at(grid& g, int x, int y) {
    return g[cell_index(x, y)];
}

bool is_water(int tile) {
    return tile == bin_tile::water || tile == bin_tile::deep_water;
}

// Relies on the terrain tiles having the lowest numbers, up to rocks. Water (13 and 14) and
// everything above are not terrain.
bool is_terrain(int tile) {
    return tile <= bin_tile::rocks;
}

void add_shores(grid& g) {
    // All tests read this unchanged copy, so turning one cell into shore or deep water cannot
    // affect the tests for its neighbours, and the result does not depend on scan order.
    const grid before = g;
    const auto water = [&](int x, int y) {
        return inside(x, y) && is_water(before[cell_index(x, y)]);
    };
    for (int y = 0; y < map_rows; ++y)
        for (int x = 0; x < map_columns; ++x) {
            const int tile = before[cell_index(x, y)];
            if (is_water(tile)) {
                // Water becomes deep only if every cell in the 5 x 5 block around it is water.
                // Here, unlike in the shore test, cells off the map are skipped, so water along
                // the map edge can still be deep. Water next to land is reset to plain water.
                bool open = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (inside(x + dx, y + dy) && !water(x + dx, y + dy))
                            open = false;
                at(g, x, y) = static_cast<uint8_t>(open ? bin_tile::deep_water : bin_tile::water);
                continue;
            }
            // Only terrain gets shores; buildings, floors and other tiles next to water are left
            // unchanged.
            if (!is_terrain(tile))
                continue;
            // For example, water to the north and west gives 1 | 8 = 9, so the tile is first_shore
            // + 8. This is the same numbering that draw_shore receives as water_sides.
            const int sides = (water(x, y - 1) ? 1 : 0) | (water(x + 1, y) ? 2 : 0) |
                              (water(x, y + 1) ? 4 : 0) | (water(x - 1, y) ? 8 : 0);
            if (sides != 0)
                at(g, x, y) = static_cast<uint8_t>(bin_tile::first_shore + sides - 1);
        }
}

void put_npc(npc_table& table, int index, int x, int y, int tile) {
    // Writes index * npc_entry_size bytes into the table with no range check; the caller keeps
    // index below npc_entry_count.
    uint8_t* entry = table.data() + index * npc_entry_size;
    entry[npc_entry_x] = static_cast<uint8_t>(x);
    entry[npc_entry_y] = static_cast<uint8_t>(y);
    entry[npc_entry_tile] = static_cast<uint8_t>(tile);
}

bool npc_on_cell(const npc_table& table, int count, int x, int y) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = table.data() + i * npc_entry_size;
        // Entries whose tile byte is 0 count as empty and never block a cell.
        if (entry[npc_entry_tile] != 0 && entry[npc_entry_x] == x && entry[npc_entry_y] == y)
            return true;
    }
    return false;
}

void store_map(demo_maps* maps, int slot, const grid& g, const npc_table& npcs) {
    // Each slot's grid goes map_grid_size bytes into the map file. The NPC table is stored only
    // for slots below heap_slots.
    std::copy(g.begin(), g.end(), maps->map_file.begin() + slot * map_grid_size);
    if (slot < heap_slots)
        std::copy(npcs.begin(), npcs.end(), maps->heap_file.begin() + slot * npc_table_size);
}

}  // namespace demo
