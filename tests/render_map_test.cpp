// The map renderer on hand-made sheets and records: hand-checked cells for each drawing rule,
// and byte-for-byte agreement with the plain per-pixel reference on random maps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "maps/map_renderer.h"
#include "render_reference.h"

namespace {

// A sheet of 16 x 10 tiles whose every pixel is chosen by a function of (tile, row, column, byte).
struct sheet_buffers {
    std::vector<uint8_t> shape_pixels;
    std::vector<uint8_t> mask_pixels;
    tile_sheet shapes{};
    tile_sheet masks{};
};

template <typename ShapeFn, typename MaskFn>
void fill_sheets(sheet_buffers& s, int w, int h, int b, ShapeFn shape_byte, MaskFn mask_byte) {
    const size_t row_pixels = static_cast<size_t>(16) * w;
    s.shape_pixels.assign(row_pixels * 10 * h * b, 0);
    s.mask_pixels.assign(row_pixels * 10 * h, 0);
    for (int n = 0; n < 160; ++n) {
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                const size_t p =
                    static_cast<size_t>((n / 16) * h + r) * row_pixels + (n % 16) * w + c;
                s.mask_pixels[p] = mask_byte(n, r, c);
                for (int k = 0; k < b; ++k) s.shape_pixels[p * b + k] = shape_byte(n, r, c, k);
            }
        }
    }
    s.shapes = tile_sheet{w, h, 16, 10, b == 1 ? 4 : b * 8, b, s.shape_pixels.data(), nullptr};
    s.masks = tile_sheet{w, h, 16, 10, 1, 1, s.mask_pixels.data(), nullptr};
}

std::vector<uint8_t> draw(const tile_sheet& shapes, const tile_sheet& masks, const map_entry& entry,
                          const map_record& record, const draw_options& options,
                          uint8_t fill = 0x5A) {
    const int b = shapes.bytes_per_pixel;
    std::vector<uint8_t> pixels(
        static_cast<size_t>(64) * shapes.tile_width * 64 * shapes.tile_height * b, fill);
    image_buffer image{static_cast<uint32_t>(64 * shapes.tile_width),
                       static_cast<uint32_t>(64 * shapes.tile_height),
                       shapes.bit_count,
                       static_cast<uint32_t>(pixels.size()),
                       pixels.data(),
                       nullptr};
    draw_map(&image, &shapes, &masks, &entry, &record, &options);
    return pixels;
}

void set_npc(map_record& record, int slot, int x, int y, int tile) {
    uint8_t* entry = record.npcs + slot * 8;
    entry[0] = static_cast<uint8_t>(x);
    entry[1] = static_cast<uint8_t>(y);
    entry[4] = static_cast<uint8_t>(tile);
}

map_entry make_entry(int period, int tile_base, int fixed_npcs) {
    return map_entry{period, 1, 0, -1, tile_base, fixed_npcs, "test.bmp", "Test"};
}

// Hand-checked fixture: 2 x 2 tiles, one byte per pixel, every pixel of tile n holds n.
// Masks: shore tile 105 is see-through in its left column, NPC tile 50 in its top row.
class RenderCells : public ::testing::Test {
protected:
    void SetUp() override {
        fill_sheets(
            s, 2, 2, 1, [](int n, int, int, int) { return static_cast<uint8_t>(n); },
            [](int n, int r, int c) -> uint8_t {
                if (n == 105)
                    return c == 0 ? 1 : 0;
                if (n == 50)
                    return r == 0 ? 0xFF : 0;  // any non-zero value hides
                return 0;
            });
        std::memset(&record, 0, sizeof record);
        std::memset(record.tiles, 7, sizeof record.tiles);
    }
    // The four pixels of cell (x, y): top-left, top-right, bottom-left, bottom-right.
    static std::vector<int> cell(const std::vector<uint8_t>& picture, int x, int y) {
        const size_t top = static_cast<size_t>(y) * 2 * 128 + x * 2;
        return {picture[top], picture[top + 1], picture[top + 128], picture[top + 129]};
    }
    void set_tile(int x, int y, int tile) { record.tiles[y * 64 + x] = static_cast<uint8_t>(tile); }

    sheet_buffers s;
    map_record record;
    tile_sheet no_mask{};
};

using cell_pixels = std::vector<int>;

TEST_F(RenderCells, NpcLayersShoreMasksAndFirstEntryWins) {
    set_tile(3, 3, 105);           // shore over ground
    set_npc(record, 0, 3, 3, 50);  // NPC over the shore
    set_npc(record, 1, 5, 5, 60);  // first of two on one cell
    set_npc(record, 2, 5, 5, 61);
    set_npc(record, 3, 6, 6, 0);    // empty slot: not drawn
    set_npc(record, 4, 64, 0, 62);  // off the grid: must not land on (0, 1)
    set_npc(record, 5, 0, 64, 62);
    set_npc(record, 6, 8, 8, 200);  // no picture: not drawn, and it still claims the cell
    set_npc(record, 7, 8, 8, 63);
    const map_entry entry = make_entry(-1, 0, 0);

    const std::vector<uint8_t> masked = draw(s.shapes, s.masks, entry, record, {});
    // Top row of the NPC is see-through: shore where the shore is opaque (right), else ground.
    EXPECT_EQ(cell(masked, 3, 3), (cell_pixels{0, 105, 50, 50}));
    EXPECT_EQ(cell(masked, 5, 5), (cell_pixels{60, 60, 60, 60}));
    EXPECT_EQ(cell(masked, 6, 6), (cell_pixels{7, 7, 7, 7}));
    EXPECT_EQ(cell(masked, 0, 1), (cell_pixels{7, 7, 7, 7}));
    EXPECT_EQ(cell(masked, 8, 8), (cell_pixels{7, 7, 7, 7}));

    // Without a mask sheet the overlays cover their cells whole.
    const std::vector<uint8_t> unmasked = draw(s.shapes, no_mask, entry, record, {});
    EXPECT_EQ(cell(unmasked, 3, 3), (cell_pixels{50, 50, 50, 50}));
    // No NPCs, no mask: the shore covers the cell; no shores: plain ground.
    EXPECT_EQ(cell(draw(s.shapes, no_mask, entry, record, {.no_npcs = true}), 3, 3),
              (cell_pixels{105, 105, 105, 105}));
    EXPECT_EQ(cell(draw(s.shapes, s.masks, entry, record, {.no_npcs = true}), 3, 3),
              (cell_pixels{0, 105, 0, 105}));
    EXPECT_EQ(
        cell(draw(s.shapes, s.masks, entry, record, {.no_npcs = true, .no_shores = true}), 3, 3),
        (cell_pixels{0, 0, 0, 0}));
    EXPECT_EQ(
        cell(draw(s.shapes, s.masks, entry, record, {.no_npcs = true, .no_shores = true}), 5, 5),
        (cell_pixels{7, 7, 7, 7}));
}

TEST_F(RenderCells, PlanetBaseTimeDoorsAndTilesWithoutPicture) {
    set_tile(1, 0, 5);
    set_tile(2, 0, 13);
    set_tile(3, 0, 105);
    set_tile(4, 0, 200);  // base without a picture: zero bytes
    set_tile(29, 56, 9);
    set_tile(35, 56, 115);
    set_npc(record, 0, 31, 56, 60);  // a figure on a door cell stays on top

    const map_entry mercury = make_entry(-1, 128, 0);
    const std::vector<uint8_t> planet =
        draw(s.shapes, s.masks, mercury, record, {.time_doors = true}, 0x77);
    EXPECT_EQ(cell(planet, 0, 0), (cell_pixels{135, 135, 135, 135}));  // 7 + 128
    EXPECT_EQ(cell(planet, 1, 0), (cell_pixels{133, 133, 133, 133}));
    EXPECT_EQ(cell(planet, 2, 0), (cell_pixels{13, 13, 13, 13}));
    EXPECT_EQ(cell(planet, 3, 0), (cell_pixels{128, 105, 128, 105}));
    EXPECT_EQ(cell(planet, 4, 0), (cell_pixels{0, 0, 0, 0}));
    EXPECT_EQ(cell(planet, 29, 56), (cell_pixels{137, 137, 137, 137}));  // period -1: no doors
    EXPECT_EQ(cell(draw(s.shapes, s.masks, mercury, record, {.no_shores = true}), 3, 0),
              (cell_pixels{128, 128, 128, 128}));

    const map_entry legends = make_entry(0, 0, 0);
    const std::vector<uint8_t> doors =
        draw(s.shapes, s.masks, legends, record, {.time_doors = true});
    EXPECT_EQ(cell(doors, 29, 56), (cell_pixels{43, 43, 43, 43}));
    EXPECT_EQ(cell(doors, 31, 56), (cell_pixels{60, 60, 60, 60}));
    EXPECT_EQ(cell(doors, 33, 56), (cell_pixels{43, 43, 43, 43}));
    EXPECT_EQ(cell(doors, 35, 56), (cell_pixels{43, 43, 43, 43}));
    EXPECT_EQ(cell(doors, 30, 56), (cell_pixels{7, 7, 7, 7}));
    const std::vector<uint8_t> no_doors = draw(s.shapes, s.masks, legends, record, {});
    EXPECT_EQ(cell(no_doors, 29, 56), (cell_pixels{9, 9, 9, 9}));
    EXPECT_EQ(cell(no_doors, 35, 56), (cell_pixels{115, 115, 115, 115}));
}

TEST_F(RenderCells, TileFourRuleHidesEveryFigureOfThatMapOnly) {
    set_npc(record, 0, 9, 40, 48);
    set_npc(record, 1, 50, 46, 47);
    set_npc(record, 2, 70, 4, 48);  // off the grid: must not trigger through a wrapped index
    set_tile(6, 5, 4);              // (70, 4) would land here in a flat grid
    const map_entry pluto = make_entry(-1, 144, 1);
    const map_entry town = make_entry(-1, 144, 0);

    EXPECT_EQ(cell(draw(s.shapes, s.masks, pluto, record, {}), 9, 40),
              (cell_pixels{48, 48, 48, 48}));

    set_tile(50, 46, 4);  // a figure on tile 4
    const std::vector<uint8_t> hidden = draw(s.shapes, s.masks, pluto, record, {});
    EXPECT_EQ(cell(hidden, 9, 40), (cell_pixels{151, 151, 151, 151}));   // 7 + 144
    EXPECT_EQ(cell(hidden, 50, 46), (cell_pixels{148, 148, 148, 148}));  // 4 + 144
    // The next map starts again from the run's setting.
    EXPECT_EQ(cell(draw(s.shapes, s.masks, town, record, {}), 9, 40),
              (cell_pixels{48, 48, 48, 48}));
    // An empty slot on tile 4 triggers nothing.
    set_tile(50, 46, 7);
    set_npc(record, 3, 20, 20, 0);
    set_tile(20, 20, 4);
    EXPECT_EQ(cell(draw(s.shapes, s.masks, pluto, record, {}), 9, 40),
              (cell_pixels{48, 48, 48, 48}));
}

// Random maps against the plain reference, for every flag combination.
struct random_case {
    int tile_width, tile_height, bytes_per_pixel;
};

TEST(RenderReference, RandomMapsMatchPerPixelReference) {
    const random_case cases[] = {{32, 32, 1}, {32, 32, 3}, {3, 5, 1}, {5, 2, 3},
                                 {1, 1, 1},   {4, 3, 2},   {2, 3, 4}};
    std::mt19937 random(12345);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const map_entry entries[] = {make_entry(0, 0, 0), make_entry(3, 0, 0), make_entry(-1, 128, 0),
                                 make_entry(-1, 144, 1), make_entry(4, 144, 1)};

    for (const random_case& rc : cases) {
        sheet_buffers s;
        std::vector<uint8_t> noise(static_cast<size_t>(16) * rc.tile_width * 10 * rc.tile_height *
                                   5);
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(pick(0, 255));
        size_t next = 0;
        fill_sheets(
            s, rc.tile_width, rc.tile_height, rc.bytes_per_pixel,
            [&](int, int, int, int) { return noise[next++ % noise.size()]; },
            [&](int, int, int) -> uint8_t {
                return pick(0, 2) == 0 ? 0 : static_cast<uint8_t>(pick(1, 255));
            });
        const tile_sheet empty_mask{};

        // Full-size tiles make big pictures: fewer trials and rows, each still covering time
        // doors, a planet base and the tile-4 rule.
        const bool big = rc.tile_width * rc.tile_height >= 256;
        const int trials = big ? 2 : 4;
        for (int trial = 0; trial < trials; ++trial) {
            map_record record;
            for (uint8_t& t : record.tiles) {
                const int kind = pick(0, 9);
                t = static_cast<uint8_t>(kind < 4   ? pick(0, 12)
                                         : kind < 7 ? pick(100, 114)
                                                    : pick(0, 255));
            }
            for (int i = 0; i < 64; ++i) {
                // Crowd a few cells so that several entries share one; some off the grid or empty.
                set_npc(record, i, pick(0, 9) == 0 ? pick(64, 255) : pick(0, 7) * 9,
                        pick(0, 9) == 0 ? pick(64, 255) : pick(0, 7) * 9,
                        pick(0, 5) == 0 ? 0 : pick(1, 255));
                record.npcs[i * 8 + 2] = static_cast<uint8_t>(pick(0, 255));  // unused bytes
            }
            // Half the trials put a present figure on tile 4 (the Pluto rule).
            const bool trigger = trial % 2 == 1;
            for (int i = 0; i < 64; ++i) {
                const uint8_t* e = record.npcs + i * 8;
                if (e[0] < 64 && e[1] < 64 && record.tiles[e[1] * 64 + e[0]] == 4)
                    record.tiles[e[1] * 64 + e[0]] = 5;
            }
            if (trigger) {
                set_npc(record, 40, 17, 33, 70);
                record.tiles[33 * 64 + 17] = 4;
            }

            for (const map_entry& entry : entries) {
                if (big && entry.fixed_npcs == 0)
                    continue;
                for (int flags = 0; flags < 8; ++flags) {
                    const draw_options options{(flags & 1) != 0, (flags & 2) != 0,
                                               (flags & 4) != 0};
                    for (const tile_sheet* masks :
                         {static_cast<const tile_sheet*>(&s.masks), &empty_mask}) {
                        const std::vector<uint8_t> fast =
                            draw(s.shapes, *masks, entry, record, options);
                        const std::vector<uint8_t> plain =
                            render_reference(s.shapes, *masks, entry, record, options);
                        ASSERT_EQ(fast, plain)
                            << "tile " << rc.tile_width << "x" << rc.tile_height
                            << " B=" << rc.bytes_per_pixel << " trial " << trial << " period "
                            << entry.period << " base " << entry.tile_base << " flags " << flags
                            << (masks == &empty_mask ? " no mask" : " mask");
                    }
                }
            }
        }
    }
}

}  // namespace
