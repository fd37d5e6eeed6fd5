// One demo map in the making: its tile grid and NPC table, shores, figure placement, storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "demo_content.h"
#include "demo_random.h"
#include "maps/map_catalogue.h"

namespace demo {

using grid = std::array<uint8_t, map_grid_size>;  // row by row from the top
using npc_table = std::array<uint8_t, npc_table_size>;

struct cell {
    int x, y;
};

// The position of cell (x, y) in a grid, or in any array laid out like one.
size_t cell_index(int x, int y);
bool inside(int x, int y);
uint8_t& at(grid& g, int x, int y);
bool is_water(int tile);
bool is_terrain(int tile);

// Turns every land cell that touches water into the matching shore tile, and water far
// from land into deep water. Cells beyond the edge count as land.
void add_shores(grid& g);

void put_npc(npc_table& table, int index, int x, int y, int tile);
// Whether one of the first count entries is a figure standing on the cell.
bool npc_on_cell(const npc_table& table, int count, int x, int y);

// Places up to count figures from entry first on, on random cells that the test accepts,
// one figure a cell. Returns the index after the last figure placed.
template <typename Accept, typename Pick>
int scatter_npcs(npc_table& table, int first, int count, random_source& random, Accept accept,
                 Pick pick) {
    int placed = first;
    for (int tries = 0; tries < 4000 && placed < first + count && placed < npc_entry_count;
         ++tries) {
        const int x = random.below(map_columns), y = random.below(map_rows);
        if (!accept(x, y) || npc_on_cell(table, placed, x, y))
            continue;
        put_npc(table, placed++, x, y, pick(random));
    }
    return placed;
}

// Copies a finished map into its slot of "MAP.DAT" and, where the slot has one, of "HEAP.DAT".
void store_map(demo_maps* maps, int slot, const grid& g, const npc_table& npcs);

}  // namespace demo
