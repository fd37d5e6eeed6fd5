#include "synthetic_game.h"

#include "maps/map_catalogue.h"

int game_tile_colour(int tile, int c, int r) {
    switch (tile) {
        case 0:
            return 2;  // ground: red
        case 7:
            return 1;  // the fill of every map: blue
        case 9:
            return 6;  // Legends door cell without doors: yellow
        case 43:
            return 5;  // time door: cyan
        case 105:
            return c < 16 ? 8 : 6;  // shore: left half see-through, right yellow
        case 50:
            return r < 16 ? 12 : 3;  // figure: top half see-through, bottom magenta
        case 51:
            return 7;  // figure: white
        case 48:
        case 47:
            return 7;  // Pluto's fixed figures: white
        case 133:
            return 3;  // Mercury grid byte 5: magenta
        case 148:
            return 2;  // Pluto grid byte 4: red
        default:
            if (tile >= 128 && tile <= 140)
                return 4;  // Mercury and Venus set: green
            if (tile >= 144 && tile <= 156)
                return 1;  // outer planets: blue
            return 0;
    }
}

namespace {

// One 32 x 32 tile as four bit planes (values 8, 1, 2, 4), 32 rows of 4 bytes each.
void append_planar_tile(std::vector<uint8_t>& out, int tile) {
    const int plane_bits[4] = {8, 1, 2, 4};
    for (int bit : plane_bits) {
        for (int r = 0; r < 32; ++r) {
            for (int b = 0; b < 4; ++b) {
                uint8_t byte = 0;
                for (int k = 0; k < 8; ++k) {
                    if (game_tile_colour(tile, b * 8 + k, r) & bit)
                        byte |= static_cast<uint8_t>(0x80 >> k);
                }
                out.push_back(byte);
            }
        }
    }
}

std::vector<uint8_t> tile_file(int first_tile, int count) {
    std::vector<uint8_t> data;
    for (int i = 0; i < count; ++i) append_planar_tile(data, first_tile + i);
    return data;
}

void put_npc(std::vector<uint8_t>& heap, int table_offset, int slot, int x, int y, int tile) {
    uint8_t* entry = heap.data() + table_offset + slot * 8;
    entry[0] = static_cast<uint8_t>(x);
    entry[1] = static_cast<uint8_t>(y);
    entry[4] = static_cast<uint8_t>(tile);
}

}  // namespace

std::vector<fat12_file> build_game_files(const game_cells& cells) {
    std::vector<uint8_t> map(map_file_size, 7);
    std::vector<uint8_t> heap(heap_file_size, 0);
    auto set_tile = [&](int row, int x, int y, int tile) {
        map[map_catalogue[row].map_offset + y * 64 + x] = static_cast<uint8_t>(tile);
    };
    const int legends = 0, mercury = 14, pluto = 25;
    set_tile(legends, 29, 56, 9);
    set_tile(legends, 10, 10, 105);
    const int legends_npcs = map_catalogue[legends].heap_offset;
    put_npc(heap, legends_npcs, 0, 10, 10, 50);
    put_npc(heap, legends_npcs, 1, 20, 20, 50);
    put_npc(heap, legends_npcs, 2, 21, 20, 51);
    put_npc(heap, legends_npcs, 3, 21, 20, 50);
    set_tile(mercury, 1, 1, 5);
    set_tile(mercury, 2, 2, 105);
    set_tile(mercury, 3, 3, 13);
    if (cells.pluto_trigger)
        set_tile(pluto, 50, 46, 4);
    return {{"MAP.DAT", map},
            {"HEAP.DAT", heap},
            {"U2TILE.BIN", tile_file(0, 115)},
            {"U2TILE.BI1", tile_file(128, 13)},
            {"U2TILE.BI2", tile_file(144, 13)}};
}
