// A plain, per-pixel rendering of a map, written straight from the drawing rules, for
// comparing the fast renderer against. Slow on purpose: no lookup tables, no row copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "maps/map_catalogue.h"
#include "maps/map_renderer.h"
#include "tiles/tile_sheet.h"

std::vector<uint8_t> render_reference(const tile_sheet& shapes, const tile_sheet& masks,
                                      const map_entry& entry, const map_record& record,
                                      const draw_options& options);

// Synthetic game files for runs of the whole program: tile graphics with one known colour
// index per tile (and see-through halves on a few overlay tiles) and maps with hand-placed
// cells. Every cell checked by a test is listed in game_cells below.
struct game_cells {
    // Legends: (29, 56) holds tile 9; (10, 10) a shore tile 105 with NPC tile 50 on it;
    // (20, 20) NPC 50 on plain tile 7; (21, 20) NPCs 51 then 50 (51 wins).
    // Mercury: (1, 1) grid byte 5, (2, 2) shore 105, (3, 3) grid byte 13.
    // Pluto: its fixed figures; with pluto_trigger, (50, 46) holds tile 4 under a figure.
    bool pluto_trigger = false;
};

// Colour index (0 to 15) of pixel (c, r) of sheet tile n in the synthetic tile graphics.
int game_tile_colour(int tile, int c, int r);
// "MAP.DAT", "HEAP.DAT" and the three tile files.
struct game_file {
    std::string name;
    std::vector<uint8_t> data;
};
std::vector<game_file> build_game_files(const game_cells& cells);
// Colour index of pixel (px, py) of a 4-bit BMP file as the program writes it.
int bmp4_pixel(const std::vector<uint8_t>& file, int px, int py);
