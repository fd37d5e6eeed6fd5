// The cell decisions: planet offset, time doors, shores, the first NPC of a cell and the
// tile-4 rule.
#include "maps/map_cells.h"

// An NPC entry whose column or row is 64 or more lies off the grid: it is never drawn and
// plays no part in the tile-4 rule. A first NPC entry without a picture still hides the later
// entries of its cell, as any first entry does.

namespace {

bool entry_on_grid(const uint8_t* entry) {
    return entry[npc_entry_tile] != 0 && entry[npc_entry_x] < map_columns &&
           entry[npc_entry_y] < map_rows;
}

// The tile-4 rule: a present NPC standing on tile 4 hides every figure of the map.
bool npc_on_trigger_tile(const map_record* record) {
    for (int i = 0; i < npc_entry_count; ++i) {
        const uint8_t* entry = record->npcs + i * npc_entry_size;
        if (!entry_on_grid(entry))
            continue;
        if (record->tiles[entry[npc_entry_y] * map_columns + entry[npc_entry_x]] ==
            pluto_trigger_tile)
            return true;
    }
    return false;
}

}  // namespace

void decide_map_cells(const map_entry* entry, const map_record* record, const draw_options* options,
                      map_cells* cells) {
    // Base and shore depend only on the tile number: decided once for each of the 256, so that
    // each cell is two look-ups (a cell's own decisions cost several times more in builds with
    // run-time checks, which the fuzzers use).
    int32_t base_of[256];
    int32_t shore_of[256];
    for (int tile = 0; tile < 256; ++tile) {
        int base = tile;
        int shore = no_tile;
        if (base >= shore_tile_first && base <= shore_tile_last) {
            if (!options->no_shores)
                shore = base;
            base = ground_tile;
        }
        if (entry->tile_base != 0 && base <= planet_tile_last)
            base += entry->tile_base;
        base_of[tile] = base;
        shore_of[tile] = shore;
    }
    for (int y = 0; y < map_rows; ++y) {
        for (int x = 0; x < map_columns; ++x) {
            const uint8_t tile = record->tiles[y * map_columns + x];
            cells->cells[y][x] = map_cell{base_of[tile], shore_of[tile], no_tile};
        }
    }
    // The doors of the map's period cover their cells' base, whatever the tile.
    if (options->time_doors && entry->period >= 0 && entry->period < period_count) {
        for (const door_position& door : time_doors[entry->period]) {
            if (door.x >= 0 && door.x < map_columns && door.y >= 0 && door.y < map_rows)
                cells->cells[door.y][door.x].base = time_door_tile;
        }
    }

    // The rule switches figures off for this map only; the caller's setting stays.
    cells->figures_shown =
        !options->no_npcs && !(entry->fixed_npcs != 0 && npc_on_trigger_tile(record));
    for (bool& drawn : cells->entry_drawn) drawn = false;
    if (!cells->figures_shown)
        return;
    // The first entry in the table wins its cell; its tile shows only when it has a picture.
    bool taken[map_rows][map_columns] = {};
    for (int i = 0; i < npc_entry_count; ++i) {
        const uint8_t* npc = record->npcs + i * npc_entry_size;
        if (!entry_on_grid(npc))
            continue;
        const int x = npc[npc_entry_x];
        const int y = npc[npc_entry_y];
        if (taken[y][x])
            continue;
        taken[y][x] = true;
        if (tile_has_picture(npc[npc_entry_tile])) {
            cells->cells[y][x].npc = npc[npc_entry_tile];
            cells->entry_drawn[i] = true;
        }
    }
}
