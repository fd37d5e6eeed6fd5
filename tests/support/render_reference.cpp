#include "render_reference.h"

#include <cstddef>

std::vector<uint8_t> render_reference(const tile_sheet& shapes, const tile_sheet& masks,
                                      const map_entry& entry, const map_record& record,
                                      const draw_options& options) {
    const int w = shapes.tile_width;
    const int h = shapes.tile_height;
    const int b = shapes.bytes_per_pixel;
    const size_t picture_width = static_cast<size_t>(64) * w;
    std::vector<uint8_t> picture(picture_width * 64 * h * b, 0xEE);

    // Tile-4 rule, searched entry by entry.
    bool npcs_off = options.no_npcs;
    if (entry.fixed_npcs != 0) {
        for (int i = 0; i < 64; ++i) {
            const uint8_t* npc = record.npcs + i * 8;
            if (npc[4] != 0 && npc[0] < 64 && npc[1] < 64 && record.tiles[npc[1] * 64 + npc[0]] == 4) {
                npcs_off = true;
                break;
            }
        }
    }

    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            int t = record.tiles[y * 64 + x];
            int npc_tile = -1;
            int shore_tile = -1;
            if (!npcs_off) {
                for (int i = 0; i < 64; ++i) {
                    const uint8_t* npc = record.npcs + i * 8;
                    if (npc[4] != 0 && npc[0] == x && npc[1] == y) {
                        npc_tile = npc[4];
                        break;
                    }
                }
            }
            if (t >= 100 && t <= 114) {
                if (!options.no_shores) shore_tile = t;
                t = 0;
            }
            if (entry.tile_base != 0 && t >= 0 && t <= 12) t += entry.tile_base;
            if (options.time_doors && entry.period >= 0) {
                for (const door_position& door : ::time_doors[entry.period]) {
                    if (door.x == x && door.y == y) t = 43;
                }
            }
            // Tiles 160 and up have no picture: an overlay without one is absent, a base
            // without one is drawn as zero bytes.
            if (npc_tile >= 160) npc_tile = -1;
            if (shore_tile >= 160) shore_tile = -1;

            for (int r = 0; r < h; ++r) {
                for (int c = 0; c < w; ++c) {
                    auto sheet_pixel = [&](int n) {
                        return static_cast<size_t>((n / 16) * h + r) * 16 * w + (n % 16) * w + c;
                    };
                    auto visible = [&](int n) {
                        return n >= 0 && (masks.pixels == nullptr || masks.pixels[sheet_pixel(n)] == 0);
                    };
                    int source = visible(npc_tile) ? npc_tile : visible(shore_tile) ? shore_tile : t;
                    const size_t target = ((static_cast<size_t>(y) * h + r) * picture_width +
                                           static_cast<size_t>(x) * w + c) * b;
                    for (int k = 0; k < b; ++k) {
                        picture[target + k] =
                            source < 160 ? shapes.pixels[sheet_pixel(source) * b + k] : 0;
                    }
                }
            }
        }
    }
    return picture;
}

int game_tile_colour(int tile, int c, int r) {
    switch (tile) {
        case 0: return 2;                        // ground: red
        case 7: return 1;                        // the fill of every map: blue
        case 9: return 6;                        // Legends door cell without doors: yellow
        case 43: return 5;                       // time door: cyan
        case 105: return c < 16 ? 8 : 6;         // shore: left half see-through, right yellow
        case 50: return r < 16 ? 12 : 3;         // figure: top half see-through, bottom magenta
        case 51: return 7;                       // figure: white
        case 48: case 47: return 7;              // Pluto's fixed figures: white
        case 133: return 3;                      // Mercury grid byte 5: magenta
        case 148: return 2;                      // Pluto grid byte 4: red
        default:
            if (tile >= 128 && tile <= 140) return 4;   // Mercury and Venus set: green
            if (tile >= 144 && tile <= 156) return 1;   // outer planets: blue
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
                    if (game_tile_colour(tile, b * 8 + k, r) & bit) byte |= static_cast<uint8_t>(0x80 >> k);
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

std::vector<game_file> build_game_files(const game_cells& cells) {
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
    if (cells.pluto_trigger) set_tile(pluto, 50, 46, 4);
    return {{"MAP.DAT", map},
            {"HEAP.DAT", heap},
            {"U2TILE.BIN", tile_file(0, 115)},
            {"U2TILE.BI1", tile_file(128, 13)},
            {"U2TILE.BI2", tile_file(144, 13)}};
}

int bmp4_pixel(const std::vector<uint8_t>& file, int px, int py) {
    const uint32_t width = file[18] | file[19] << 8 | file[20] << 16 | static_cast<uint32_t>(file[21]) << 24;
    const uint32_t height = file[22] | file[23] << 8 | file[24] << 16 | static_cast<uint32_t>(file[25]) << 24;
    const size_t row_size = ((width + 1) / 2 + 3) & ~3u;
    const uint8_t byte = file.at(118 + (height - 1 - py) * row_size + px / 2);
    return px % 2 == 0 ? byte >> 4 : byte & 0x0F;
}
