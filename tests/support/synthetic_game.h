// Synthetic game files for runs of the whole program: tile graphics with one known colour
// index per tile (and see-through halves on a few overlay tiles) and maps with hand-placed
// cells. Every cell checked by a test is listed in game_cells below.
#pragma once

#include <cstdint>
#include <vector>

#include "fat12_builder.h"

struct game_cells {
    // Legends: (29, 56) holds tile 9; (10, 10) a shore tile 105 with NPC tile 50 on it;
    // (20, 20) NPC 50 on plain tile 7; (21, 20) NPCs 51 then 50 (51 wins).
    // Mercury: (1, 1) grid byte 5, (2, 2) shore 105, (3, 3) grid byte 13.
    // Pluto: its fixed figures; with pluto_trigger, (50, 46) holds tile 4 under a figure.
    bool pluto_trigger = false;
};

// Colour index (0 to 15) of pixel (c, r) of sheet tile n in the synthetic tile graphics.
int game_tile_colour(int tile, int c, int r);
// "MAP.DAT", "HEAP.DAT" and the three tile files, ready for build_fat12_image.
std::vector<fat12_file> build_game_files(const game_cells& cells);
