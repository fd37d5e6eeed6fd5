// The 31 maps the program renders, their records, and the constant tables of drawing.
#pragma once

#include <cstdint>

struct map_entry {
    int32_t period;       // time-door table index, or -1
    int32_t is_world;     // descriptive
    int32_t map_offset;   // offset of the tile grid in "MAP.DAT"
    int32_t heap_offset;  // offset of the NPC table in "HEAP.DAT", or -1
    int32_t tile_base;    // added to tile numbers 0 to 12
    int32_t fixed_npcs;   // 1 for Pluto only
    const char* file_name;
    const char* title;
};

constexpr int map_count = 31;
constexpr int map_columns = 64;
constexpr int map_rows = 64;
constexpr int map_grid_size = map_columns * map_rows;  // 4096
constexpr int npc_entry_count = 64;
constexpr int npc_entry_size = 8;
constexpr int npc_table_size = npc_entry_count * npc_entry_size;  // 512
constexpr int npc_entry_x = 0;
constexpr int npc_entry_y = 1;
constexpr int npc_entry_tile = 4;

constexpr int32_t map_file_size = 167936;  // "MAP.DAT": 41 grids
constexpr int32_t heap_file_size = 14336;  // "HEAP.DAT": 28 NPC tables

// One map: the tile grid, row by row from the top, then the NPC table.
struct map_record {
    uint8_t tiles[map_grid_size];
    uint8_t npcs[npc_table_size];
};
static_assert(sizeof(map_record) == 4608);

extern const map_entry map_catalogue[map_count];

struct door_position {
    int32_t x;
    int32_t y;
};
constexpr int period_count = 5;
constexpr int doors_per_period = 4;
extern const door_position time_doors[period_count][doors_per_period];

// Entries 0 to 3 of the NPC table given to the Pluto world map, which has no block of its own.
extern const uint8_t fixed_npc_table[4 * npc_entry_size];
