/*
 * Draws a 64 x 64 tile map one pixel at a time into a byte buffer. For each cell it picks a base
 * tile, an optional NPC overlay and an optional shore overlay. For each pixel it then takes the
 * first overlay whose mask pixel is zero, or else the base. NPC suppression, shore removal,
 * tile_base and time doors are all settled before any pixel is read.
 */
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
    // When fixed_npcs is set, any NPC slot with a nonzero tile that stands in bounds on tile 4
    // turns every NPC off.
    if (entry.fixed_npcs != 0) {
        for (int i = 0; i < 64; ++i) {
            const uint8_t* npc = record.npcs + i * 8;
            if (npc[4] != 0 && npc[0] < 64 && npc[1] < 64 &&
                record.tiles[npc[1] * 64 + npc[0]] == 4) {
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
                    // The lowest slot at the cell wins; a tile byte of 0 marks an empty slot.
                    if (npc[4] != 0 && npc[0] == x && npc[1] == y) {
                        npc_tile = npc[4];
                        break;
                    }
                }
            }
            // Shores 100 to 114 become an overlay over base tile 0, or vanish under no_shores.
            if (t >= 100 && t <= 114) {
                if (!options.no_shores)
                    shore_tile = t;
                t = 0;
            }
            // This runs after the shore step, so a shore's base 0 is shifted too: tile_base 128
            // turns tile 5 into 133.
            if (entry.tile_base != 0 && t >= 0 && t <= 12)
                t += entry.tile_base;
            if (options.time_doors && entry.period >= 0) {
                for (const door_position& door : ::time_doors[entry.period]) {
                    if (door.x == x && door.y == y)
                        t = 43;
                }
            }
            // Tiles 160 and up have no picture: an overlay without one is absent, a base
            // without one is drawn as zero bytes.
            if (npc_tile >= 160)
                npc_tile = -1;
            if (shore_tile >= 160)
                shore_tile = -1;

            for (int r = 0; r < h; ++r) {
                for (int c = 0; c < w; ++c) {
                    auto sheet_pixel = [&](int n) {
                        // Sheets are 16 tiles wide. With 32 x 32 tiles, pixel (0, 0) of tile 17 is
                        // (1*32)*512 + 32 = 16416. This is a pixel index: shape bytes multiply it
                        // by b, while the mask reads one byte.
                        return static_cast<size_t>((n / 16) * h + r) * 16 * w + (n % 16) * w + c;
                    };
                    auto visible = [&](int n) {
                        return n >= 0 &&
                               (masks.pixels == nullptr || masks.pixels[sheet_pixel(n)] == 0);
                    };
                    int source = visible(npc_tile)     ? npc_tile
                                 : visible(shore_tile) ? shore_tile
                                                       : t;
                    const size_t target = ((static_cast<size_t>(y) * h + r) * picture_width +
                                           static_cast<size_t>(x) * w + c) *
                                          b;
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
