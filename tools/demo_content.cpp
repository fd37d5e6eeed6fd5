/*
 * Generates demo game content deterministically: 32 by 32 tile pictures drawn in 16 palette
 * indices for the main tile file and two planet tile files, 64 by 64 town, world and planet maps,
 * and 512-byte figure tables, all packed into a FAT12 disk image. make_demo_image calls
 * make_demo_files, which runs build_maps (towns first, then worlds) and encode_tiles over
 * make_demo_tiles. Each tile and each map seeds its own random_source or hashes positions, so the
 * output is the same byte for byte on every run, whatever order the pieces are built in. Drawing
 * goes through painter, where later calls overwrite earlier ones, so the order of the calls shapes
 * each picture.
 */
#include "demo_content.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "maps/map_catalogue.h"

namespace {

// Colour indices of the 16-colour palette; adding 8 makes a pixel see-through in an overlay.
constexpr uint8_t black = 0, blue = 1, red = 2, magenta = 3, green = 4, cyan = 5, yellow = 6,
                  white = 7, clear = demo_clear;

// ---------------------------------------------------------------------------------------
// Deterministic randomness: xorshift for sequences, a hash for position-bound values.

struct random_source {
    // The xorshift state; it must never be 0, because xorshift maps 0 to 0 and would return 0
    // forever.
    uint32_t state;
    // Multiplying by an odd constant and adding another spreads small neighbouring seeds such as
    // 1000 and 1001 far apart, and the check below turns a state of 0 into 1.
    explicit random_source(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
        if (state == 0)
            state = 1;
    }
    // One xorshift32 step with shifts 13, 17 and 5: each call advances the state and returns the
    // new value, so a sequence depends on how many numbers were drawn before it.
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // n must be greater than 0; the result is the remainder of the next value, in 0 to n - 1, and
    // each call draws one number.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // Both ends are included: between(-1, 1) is -1 + below(3), giving -1, 0 or 1.
    int between(int low, int high) { return low + below(high - low + 1); }
};

// Gives each (x, y, seed) a fixed 32-bit value with no state, so a value tied to a position does
// not change when other drawing draws more or fewer numbers from a random_source.
uint32_t hash_cell(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
                 static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    // Alternating xor-shifts and odd multiplications mix every input bit into the low byte that
    // value_noise keeps.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in whole numbers (0 to 255), so that no floating-point detail can
// change a byte of the output.
int value_noise(int x, int y, int scale, uint32_t seed) {
    // cx, cy is the lattice cell and tx, ty the position inside it in 256ths; for scale 16 and x =
    // 20, cx = 1 and tx = 4 * 256 / 16 = 64.
    const int cx = x / scale, cy = y / scale;
    const int tx = (x % scale) * 256 / scale, ty = (y % scale) * 256 / scale;
    // The smoothstep curve 3t² - 2t³ in 256ths: t = 0 gives 0, t = 64 gives 4096 * 640 / 65536 =
    // 40, t = 128 gives 128, so slopes flatten at the lattice points.
    const auto smooth = [](int t) { return t * t * (768 - 2 * t) / 65536; };
    const int sx = smooth(tx), sy = smooth(ty);
    // A corner's value is the low byte of its hash, 0 to 255, the same for every pixel that shares
    // that lattice point.
    const auto corner = [&](int dx, int dy) {
        return static_cast<int>(hash_cell(cx + dx, cy + dy, seed) & 255);
    };
    // Blends the two upper corners with weights that sum to 256, so top and bottom range up to 255
    // * 256.
    const int top = corner(0, 0) * (256 - sx) + corner(1, 0) * sx;
    const int bottom = corner(0, 1) * (256 - sx) + corner(1, 1) * sx;
    // The vertical blend adds another factor of 256; dividing by 65536 brings the result back to 0
    // to 255.
    return (top * (256 - sy) + bottom * sy) / 65536;
}

// Three octaves weighted 4, 2 and 1 and divided by their sum 7, so the result stays in 0 to 255;
// each octave has its own seed. scale / 2 is not clamped, so scale must be at least 2, while scale
// / 4 is held at 1 or more.
int fractal_noise(int x, int y, int scale, uint32_t seed) {
    return (4 * value_noise(x, y, scale, seed) + 2 * value_noise(x, y, scale / 2, seed + 1) +
            value_noise(x, y, std::max(scale / 4, 1), seed + 2)) /
           7;
}

// ---------------------------------------------------------------------------------------
// Drawing on one tile picture.

struct painter {
    // The painter draws into a picture it does not own; the picture must outlive it.
    tile_picture& p;

    // Pixels outside the 32 by 32 picture are dropped, so shapes may run over the edges and are
    // clipped.
    void dot(int x, int y, uint8_t c) {
        if (x >= 0 && x < 32 && y >= 0 && y < 32)
            p[static_cast<size_t>(y * 32 + x)] = c;
    }
    // Unlike dot, no clipping: the caller must keep x and y within 0 to 31.
    uint8_t at(int x, int y) const { return p[static_cast<size_t>(y * 32 + x)]; }
    void fill(uint8_t c) { p.fill(c); }
    // Both corners are included; rect(0, y, 31, y) is one full row, and x1 below x0 draws nothing.
    void rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) dot(x, y, c);
    }
    // The extra rx * ry term widens the edge so small shapes are not pointy: disc radius 1 fills a
    // 3 by 3 square (1 + 1 ≤ 2), and radius 2 takes (2, 1) but not (2, 2), since 5 ≤ 5 but 8 > 5.
    void ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
        for (int y = -ry; y <= ry; ++y)
            for (int x = -rx; x <= rx; ++x)
                if (x * x * ry * ry + y * y * rx * rx <= rx * rx * ry * ry + rx * ry)
                    dot(cx + x, cy + y, c);
    }
    void disc(int cx, int cy, int r, uint8_t c) { ellipse(cx, cy, r, r, c); }
    // The inner ellipse one pixel smaller leaves a one-pixel band of the outer colour; with a
    // radius of 1 no inner ellipse is drawn.
    void ring(int cx, int cy, int rx, int ry, uint8_t outer, uint8_t inner) {
        ellipse(cx, cy, rx, ry, outer);
        if (rx > 1 && ry > 1)
            ellipse(cx, cy, rx - 1, ry - 1, inner);
    }
    // Bresenham's line for every direction in whole numbers; both endpoints are drawn and error
    // decides at each step whether x, y or both advance.
    void line(int x0, int y0, int x1, int y1, uint8_t c) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            dot(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    // A filled triangle with its apex at (x, y), widening downwards to the base row.
    void peak(int x, int y, int half_width, int base_y, uint8_t left, uint8_t right) {
        // Half the row width grows linearly from 0 at the apex to half_width at base_y; std::max
        // avoids dividing by 0 when base_y equals y. peak(21, 4, 11, 27) at row 15 spans 11 * 11 /
        // 23 = 5 pixels each side.
        for (int row = y; row <= base_y; ++row) {
            const int w = (row - y) * half_width / std::max(base_y - y, 1);
            // The apex column and everything left of it take the left colour, giving the lit and
            // shaded flanks.
            for (int dx = -w; dx <= w; ++dx) dot(x + dx, row, dx <= 0 ? left : right);
        }
    }
    // Each speck draws two numbers; specks may fall on the same pixel, so fewer than count may
    // show.
    void speckle(random_source& random, int count, uint8_t c) {
        for (int i = 0; i < count; ++i) dot(random.below(32), random.below(32), c);
    }
    // Black edge around everything opaque, so that figures stand out on any ground.
    void outline() {
        // Works on a copy so pixels blackened in this pass do not count as solid and thicken the
        // edge further; only clear pixels with a solid 4-neighbour turn black, so a figure must
        // start from a clear fill.
        tile_picture before = p;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (before[static_cast<size_t>(y * 32 + x)] != clear)
                    continue;
                const auto solid = [&](int nx, int ny) {
                    return nx >= 0 && nx < 32 && ny >= 0 && ny < 32 &&
                           before[static_cast<size_t>(ny * 32 + nx)] != clear;
                };
                if (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1))
                    dot(x, y, black);
            }
    }
};

// ---------------------------------------------------------------------------------------
// The main tile file: terrain, water, buildings, figures and shore overlays.

namespace bin_tile {
// Tile indices in the main tile file, count of them 115: 0 to 12 land, 13 and 14 water, 15 to 31
// structures, 32 to 47 people (43 is the time door), 48 to 79 monsters, 80 to 99 props except
// planet sites 95 to 97 and street 98, and 100 to 114 shores.
constexpr int plains = 0, grass = 1, scrub = 2, forest = 3, hills = 4, mountains = 5, swamp = 6,
              desert = 7, badlands = 8, farmland = 9, snow = 10, lava = 11, rocks = 12, water = 13,
              deep_water = 14, bridge = 15, brick_wall = 16, stone_wall = 17, stone_floor = 18,
              wood_floor = 19, door = 20, counter = 21, window_wall = 22, town = 23, castle = 24,
              cave = 25, tower = 26, throne = 27, bed = 28, chest = 29, fountain = 30, tree = 31,
              first_person = 32, time_door = 43, first_monster = 48, first_prop = 80, colony = 95,
              beacon = 96, mine = 97, street = 98, first_shore = 100, count = 115;
}

// Water is one continuous texture, so that open water and the water of shore tiles meet
// without a seam: a blue field with short wave marks on an 8-pixel lattice.
uint8_t water_pixel(int x, int y, uint8_t wave) {
    // The picture is split into 8 by 8 cells, and each cell places its wave mark at an offset
    // taken from hash_cell: ox 0 to 2, oy 1 to 5.
    const int cell_x = x / 8, cell_y = y / 8;
    const int ox = static_cast<int>(hash_cell(cell_x, cell_y, 77) % 3);
    const int oy = static_cast<int>(hash_cell(cell_x, cell_y, 78) % 5) + 1;
    // The mark reaches at most column ox + 4 = 6 and row oy + 1 = 6 of its cell, so it never
    // crosses a cell edge or a tile edge, and every tile using this texture joins its neighbours.
    const int lx = x % 8 - ox, ly = y % 8 - oy;
    if ((ly == 0 && lx >= 1 && lx <= 3) || (ly == 1 && (lx == 0 || lx == 4)))
        return wave;
    return blue;
}

// Fills the ground first and then adds details drawn from random; a tile outside the terrain range
// leaves the picture as it was.
void draw_terrain(painter& d, int tile, random_source& random) {
    using namespace bin_tile;
    switch (tile) {
        case plains:
            d.fill(green);
            for (int i = 0; i < 14; ++i) {
                // x below 31 and y from 1 keep the second pixel of the diagonal tuft, at x + 1 and
                // y - 1, inside the tile.
                const int x = random.below(31), y = random.between(1, 31);
                d.dot(x, y, black);
                d.dot(x + 1, y - 1, black);
            }
            d.speckle(random, 8, yellow);
            break;
        case grass:
            d.fill(green);
            for (int i = 0; i < 40; ++i) {
                const int x = random.below(32), y = random.between(1, 31);
                d.dot(x, y, yellow);
                d.dot(x, y - 1, i % 3 == 0 ? yellow : green);
            }
            break;
        case scrub:
            d.fill(green);
            d.speckle(random, 6, yellow);
            for (int i = 0; i < 6; ++i) {
                const int x = random.between(4, 27), y = random.between(4, 27);
                d.disc(x, y, 3, black);
                d.disc(x, y, 2, green);
                d.dot(x - 1, y - 1, yellow);
            }
            break;
        case forest: {
            d.fill(black);
            // The spots sit near a grid and overlap the edges, such as (31, 14), so clipped crowns
            // continue into the next forest tile; each spot jitters by up to one pixel.
            const int spots[7][2] = {{7, 7},   {23, 6},  {15, 15}, {6, 23},
                                     {25, 22}, {15, 28}, {31, 14}};
            for (const auto& s : spots) {
                const int x = s[0] + random.between(-1, 1), y = s[1] + random.between(-1, 1);
                d.disc(x, y, 6, black);
                d.disc(x, y, 5, green);
                d.dot(x - 2, y - 2, yellow);
                d.dot(x - 1, y - 3, yellow);
                d.dot(x + 2, y + 1, black);
                d.dot(x - 1, y + 2, black);
            }
            break;
        }
        case hills:
            d.fill(green);
            // Each hill is {centre x, base row, half width}; the crest rises (h² - x²) * 6 / h²
            // rows, so the first hill peaks at row 14 - 6 = 8 in its centre and meets row 14 at
            // its ends.
            for (const auto& h : {std::array<int, 3>{9, 14, 8}, std::array<int, 3>{22, 25, 9}}) {
                for (int x = -h[2]; x <= h[2]; ++x) {
                    const int top = h[1] - (h[2] * h[2] - x * x) * 6 / (h[2] * h[2]);
                    d.dot(h[0] + x, top, black);
                    d.dot(h[0] + x, top + 1, black);
                    // A yellow highlight under the crest only on the left half, leaving out the
                    // two outermost columns.
                    if (x < 0 && x > -h[2] + 2)
                        d.dot(h[0] + x, top + 2, yellow);
                }
            }
            d.speckle(random, 6, yellow);
            break;
        case mountains:
            d.fill(green);
            // The left peak is drawn second, so it stands in front where the two overlap.
            d.peak(21, 4, 11, 27, white, cyan);
            d.peak(10, 9, 10, 29, white, cyan);
            // The scan covers rows 4 to 29 and columns 1 to 30 so that at() reads its neighbours
            // without leaving the picture.
            for (int y = 4; y < 30; ++y)  // outline the right-hand flanks
                for (int x = 1; x < 31; ++x)
                    if (d.at(x, y) != green && (d.at(x + 1, y) == green ||
                                                d.at(x - 1, y) == green || d.at(x, y - 1) == green))
                        d.dot(x, y, black);
            d.rect(0, 30, 31, 31, green);
            break;
        case swamp:
            d.fill(green);
            for (int i = 0; i < 5; ++i) {
                const int x = random.between(5, 26), y = random.between(5, 26);
                d.ellipse(x, y, 4, 2, blue);
                d.dot(x - 1, y - 1, cyan);
            }
            for (int i = 0; i < 8; ++i) {
                const int x = random.below(32), y = random.between(3, 31);
                // y starts at 3 so each four-pixel reed, drawn upwards to y - 3, stays inside the
                // tile.
                d.line(x, y, x, y - 3, black);
            }
            break;
        case desert:
            d.fill(yellow);
            d.speckle(random, 16, red);
            for (int i = 0; i < 4; ++i) {
                const int x = random.between(2, 22), y = random.between(4, 28);
                // An eight-pixel dune streak whose middle four pixels, k 2 to 5, sit one row
                // higher.
                for (int k = 0; k < 8; ++k) d.dot(x + k, y - (k > 1 && k < 6 ? 1 : 0), red);
            }
            break;
        case badlands:
            d.fill(red);
            d.speckle(random, 14, yellow);
            for (int i = 0; i < 3; ++i) {
                // Each crack walks down one row a step and sways by -1, 0 or 1 column; pixels past
                // the bottom are clipped.
                int x = random.below(32), y = random.below(32);
                for (int k = 0; k < 12; ++k) {
                    d.dot(x, y, black);
                    x += random.between(-1, 1);
                    y += 1;
                }
            }
            break;
        case farmland:
            // Bands of four rows: y / 4 even gives yellow, odd gives green, so rows 0 to 3 are
            // yellow and 4 to 7 green.
            for (int y = 0; y < 32; ++y) d.rect(0, y, 31, y, (y / 4) % 2 ? green : yellow);
            d.speckle(random, 10, black);
            break;
        case snow:
            d.fill(white);
            d.speckle(random, 20, cyan);
            break;
        case lava:
            d.fill(red);
            for (int i = 0; i < 7; ++i)
                d.disc(random.below(32), random.below(32), random.between(1, 3), yellow);
            d.speckle(random, 24, black);
            break;
        case rocks:
            d.fill(green);
            for (int i = 0; i < 7; ++i) {
                const int x = random.between(3, 28), y = random.between(3, 28);
                d.ellipse(x, y, 3, 2, black);
                d.ellipse(x, y, 2, 1, white);
            }
            break;
        case water:
        case deep_water:
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    d.dot(x, y, water_pixel(x, y, tile == water ? cyan : black));
            break;
        default:
            break;
    }
}

// course is the height of a brick row including its mortar row, and vertical joints come every 2 *
// course pixels, shifted by course on alternate rows: with 4, mortar rows are 3, 7, ... and joints
// at x 0, 8, 16, 24, then 4, 12, 20, 28.
void draw_bricks(painter& d, uint8_t face, uint8_t mortar, int course) {
    d.fill(face);
    for (int y = 0; y < 32; ++y) {
        if (y % course == course - 1) {
            d.rect(0, y, 31, y, mortar);
            continue;
        }
        const int shift = (y / course) % 2 ? course : 0;
        for (int x = shift; x < 32; x += 2 * course) d.dot(x, y, mortar);
    }
}

// Plank seams on rows 5, 11, 17, 23 and 29; each plank row has one butt joint, at x 22 and x 10
// alternately, five rows tall.
void draw_wood_floor(painter& d) {
    d.fill(yellow);
    for (int y = 5; y < 32; y += 6) d.rect(0, y, 31, y, red);
    for (int row = 0; row < 6; ++row)
        d.rect(row % 2 ? 10 : 22, row * 6, row % 2 ? 10 : 22, row * 6 + 4, red);
}

// Blue lines on rows and columns 0, 8, 16 and 24 only, so the line at 0 of the next tile closes
// the last flagstone.
void draw_stone_floor(painter& d) {
    d.fill(black);
    for (int i = 0; i < 32; i += 8) {
        d.rect(0, i, 31, i, blue);
        d.rect(i, 0, i, 31, blue);
    }
}

// Streets are not terrain: they keep their look on the planets, where terrain changes.
void draw_street(painter& d, random_source& random) {
    d.fill(yellow);
    d.speckle(random, 12, red);
    d.speckle(random, 6, black);
}

// Tiles that need a ground first draw it with the same random, so the details that follow draw
// later numbers of the same sequence.
void draw_structure(painter& d, int tile, random_source& random) {
    using namespace bin_tile;
    switch (tile) {
        case bridge:
            // Draws no random numbers of its own, since water is drawn from fixed positions.
            draw_terrain(d, water, random);
            d.rect(4, 0, 27, 31, yellow);
            for (int y = 3; y < 32; y += 4) d.rect(4, y, 27, y, red);
            d.rect(3, 0, 5, 31, red);
            d.rect(26, 0, 28, 31, red);
            break;
        case brick_wall:
            draw_bricks(d, red, black, 4);
            break;
        case stone_wall:
            draw_bricks(d, white, black, 8);
            for (int y = 0; y < 32; y += 8) d.rect(1, y + 6, 31, y + 6, cyan);
            break;
        case stone_floor:
            draw_stone_floor(d);
            break;
        case wood_floor:
            draw_wood_floor(d);
            break;
        case door:
            draw_bricks(d, red, black, 4);
            d.rect(6, 2, 25, 31, black);
            d.rect(8, 4, 23, 31, red);
            for (int x = 11; x < 23; x += 4) d.rect(x, 4, x, 31, yellow);
            d.disc(20, 18, 1, yellow);
            break;
        case counter:
            draw_wood_floor(d);
            d.rect(0, 10, 31, 22, black);
            d.rect(0, 11, 31, 18, yellow);
            d.rect(0, 19, 31, 21, red);
            break;
        case window_wall:
            draw_bricks(d, red, black, 4);
            d.rect(8, 7, 23, 22, black);
            d.rect(10, 9, 21, 20, cyan);
            d.rect(15, 9, 16, 20, black);
            d.rect(10, 14, 21, 15, black);
            break;
        case town:
            draw_terrain(d, plains, random);
            for (const auto& h : {std::array<int, 2>{8, 12}, std::array<int, 2>{22, 10},
                                  std::array<int, 2>{15, 24}}) {
                // For each house at {x, base row}: a black box and white walls, a red roof whose
                // apex is 6 rows above the base, then a black door.
                d.rect(h[0] - 5, h[1] - 1, h[0] + 5, h[1] + 6, black);
                d.rect(h[0] - 4, h[1], h[0] + 4, h[1] + 5, white);
                d.peak(h[0], h[1] - 6, 6, h[1], red, red);
                d.rect(h[0] - 1, h[1] + 3, h[0] + 1, h[1] + 5, black);
            }
            break;
        case castle:
            draw_terrain(d, plains, random);
            d.rect(3, 12, 28, 29, black);
            d.rect(4, 13, 27, 28, white);
            for (int x = 4; x < 28; x += 4) d.rect(x, 11, x + 1, 12, white);
            d.rect(2, 6, 9, 29, black);
            d.rect(22, 6, 29, 29, black);
            d.rect(3, 7, 8, 28, white);
            d.rect(23, 7, 28, 28, white);
            d.rect(12, 19, 19, 29, black);
            // A flagpole from row 1 and a red flag beside it at its top.
            d.line(15, 1, 15, 12, black);
            d.rect(16, 1, 21, 4, red);
            break;
        case cave:
            draw_terrain(d, plains, random);
            // Draws a mound and cuts its lower part to grass, then a black mouth, then a second
            // cut at row 27 that flattens the mouth; the order gives the shape.
            d.ellipse(16, 22, 14, 10, black);
            d.ellipse(16, 22, 13, 9, yellow);
            d.rect(0, 26, 31, 31, green);
            d.ellipse(16, 24, 5, 5, black);
            d.rect(0, 27, 31, 31, green);
            break;
        case tower:
            draw_terrain(d, plains, random);
            d.rect(10, 9, 21, 30, black);
            d.rect(11, 10, 20, 29, white);
            d.peak(15, 0, 8, 9, red, magenta);
            d.rect(14, 14, 17, 18, black);
            d.rect(13, 24, 18, 29, black);
            break;
        case throne:
            draw_stone_floor(d);
            d.rect(7, 2, 24, 29, black);
            d.rect(8, 3, 23, 28, yellow);
            d.rect(11, 6, 20, 20, red);
            d.rect(8, 21, 23, 23, black);
            d.disc(16, 4, 1, cyan);
            break;
        case bed:
            draw_wood_floor(d);
            d.rect(6, 2, 25, 29, black);
            d.rect(7, 3, 24, 9, white);
            d.rect(7, 11, 24, 28, red);
            d.rect(7, 10, 24, 10, black);
            break;
        case chest:
            draw_wood_floor(d);
            d.rect(5, 9, 26, 26, black);
            d.rect(6, 10, 25, 25, yellow);
            d.rect(6, 15, 25, 16, red);
            d.rect(14, 14, 17, 19, white);
            break;
        case fountain:
            draw_street(d, random);
            d.disc(16, 16, 13, black);
            d.disc(16, 16, 12, white);
            d.disc(16, 16, 9, blue);
            d.disc(16, 16, 2, white);
            // Cyan drops on a grid 5 pixels apart: k = 0 gives (11, 11), k = 4 the centre (16,
            // 16), k = 7 (16, 21).
            for (int k = 0; k < 8; ++k) d.dot(16 + (k % 3 - 1) * 5, 16 + (k / 3 - 1) * 5, cyan);
            break;
        case tree:
            draw_terrain(d, grass, random);
            d.rect(14, 20, 17, 30, black);
            d.rect(15, 20, 16, 29, red);
            d.disc(16, 12, 11, black);
            d.disc(16, 12, 10, green);
            // Eight leaf highlights within the crown, drawn from the same sequence that laid the
            // grass.
            for (int i = 0; i < 8; ++i) d.dot(random.between(9, 20), random.between(5, 16), yellow);
            break;
        default:
            break;
    }
}

// The time door: a glowing oval gate on plain ground, drawn opaque like any base tile.
void draw_time_door(painter& d, random_source& random) {
    // Each ring is drawn over the last, outer to inner, so only the edge of each ellipse stays
    // visible.
    draw_terrain(d, bin_tile::plains, random);
    d.ellipse(16, 16, 12, 15, black);
    d.ellipse(16, 16, 11, 14, white);
    d.ellipse(16, 16, 9, 12, cyan);
    d.ellipse(16, 16, 7, 10, blue);
    d.ellipse(16, 16, 5, 7, magenta);
    d.ellipse(16, 16, 2, 4, white);
}

// ---- figures: see-through background, outlined in black ----

enum class headgear { none, helmet, hood, hat, crown, horns, long_hair };
// What a figure holds; draw_person's switch has a case for each value.
enum class held { none, sword, spear, staff, shield_sword, bag, bow };

// The colours and parts of a person figure; size is 0 for an adult and 1 for a child.
struct person_look {
    uint8_t skin, body, legs, hat_colour;
    headgear hat;
    held item;
    bool robe;
    int size;  // 0 adult, 1 child
};

// Starts from a clear fill so outline() can find the figure's edge; an adult has top 2 and head
// radius 4, giving head_y 7, body_top 12 and body_bottom 21, and a child top 8 and radius 3,
// giving 12, 16 and 23.
void draw_person(painter& d, const person_look& look) {
    d.fill(clear);
    const int top = look.size ? 8 : 2;
    const int head_r = look.size ? 3 : 4;
    const int head_y = top + head_r + 1;
    const int body_top = head_y + head_r + 1, body_bottom = look.size ? 23 : 21;
    // legs, body, arms, head
    if (look.robe) {
        d.rect(10, body_top, 21, 29, look.body);
        d.rect(9, 24, 22, 29, look.body);
    } else {
        d.rect(12, body_bottom, 14, 29, look.legs);
        d.rect(17, body_bottom, 19, 29, look.legs);
        d.rect(11, body_top, 20, body_bottom, look.body);
    }
    // Sleeves run eight rows down from just below the shoulders, and two rows of skin below them
    // are the hands.
    d.rect(7, body_top + 1, 9, body_top + 8, look.body);
    d.rect(22, body_top + 1, 24, body_top + 8, look.body);
    d.rect(7, body_top + 9, 9, body_top + 10, look.skin);
    d.rect(22, body_top + 9, 24, body_top + 10, look.skin);
    // The head is drawn after the body so it covers the neck, and the eyes after the head.
    d.disc(16, head_y, head_r, look.skin);
    d.dot(14, head_y, black);
    d.dot(18, head_y, black);
    // Headgear comes after the head so it covers its top.
    switch (look.hat) {
        case headgear::helmet:
            d.rect(11, top, 21, head_y - 1, look.hat_colour);
            d.rect(15, head_y - 1, 17, head_y + 1, look.hat_colour);
            break;
        case headgear::hood:
            d.rect(11, top, 21, head_y - 2, look.hat_colour);
            d.rect(11, top, 12, head_y + head_r, look.hat_colour);
            d.rect(20, top, 21, head_y + head_r, look.hat_colour);
            break;
        case headgear::hat:
            d.rect(9, head_y - 2, 23, head_y - 2, look.hat_colour);
            d.rect(12, top - 1, 20, head_y - 3, look.hat_colour);
            break;
        case headgear::crown:
            d.rect(12, top, 20, top + 2, look.hat_colour);
            // Three crown points at x 12, 16 and 20, one row above the band.
            for (int x = 12; x <= 20; x += 4) d.dot(x, top - 1, look.hat_colour);
            d.dot(16, top + 1, red);
            break;
        case headgear::horns:
            d.line(12, top + 2, 10, top - 2, look.hat_colour);
            d.line(20, top + 2, 22, top - 2, look.hat_colour);
            break;
        case headgear::long_hair:
            d.rect(11, top, 21, head_y - 2, look.hat_colour);
            d.rect(11, top, 12, body_top + 4, look.hat_colour);
            d.rect(20, top, 21, body_top + 4, look.hat_colour);
            break;
        case headgear::none:
            break;
    }
    switch (look.item) {
        case held::sword:
        case held::shield_sword:
            // The blade rises above the shoulder and a yellow crossguard sits near its bottom end;
            // the shield variant adds a white shield with a red cross in the left hand.
            d.rect(26, body_top - 6, 26, body_top + 8, white);
            d.rect(24, body_top + 7, 28, body_top + 7, yellow);
            if (look.item == held::shield_sword) {
                d.ellipse(6, body_top + 6, 4, 5, white);
                d.rect(6, body_top + 2, 6, body_top + 10, red);
                d.rect(3, body_top + 5, 9, body_top + 5, red);
            }
            break;
        case held::spear:
            d.rect(26, 1, 26, 30, yellow);
            d.peak(26, 0, 2, 4, white, white);
            break;
        case held::staff:
            d.rect(27, 4, 27, 30, yellow);
            d.disc(27, 4, 2, cyan);
            break;
        case held::bag:
            d.ellipse(26, body_top + 12, 3, 4, yellow);
            break;
        case held::bow:
            // The bow bends right by (81 - y²) / 30: 2 pixels at its middle (x 29) and 0 at its
            // tips, y = ±9 (x 27); the straight string is drawn after.
            for (int y = -9; y <= 9; ++y) d.dot(27 + (81 - y * y) / 30, body_top + 6 + y, red);
            d.rect(27, body_top - 3, 27, body_top + 15, white);
            break;
        case held::none:
            break;
    }
    // Outlined last, so held things get the black edge too.
    d.outline();
}

// Indexed by tile - 32, 16 entries for tiles 32 to 47.
const person_look person_looks[16] = {
    {yellow, red, blue, white, headgear::helmet, held::shield_sword, false, 0},    // guard
    {yellow, blue, black, white, headgear::helmet, held::spear, false, 0},         // guard
    {yellow, green, red, yellow, headgear::hat, held::bag, false, 0},              // merchant
    {white, cyan, blue, black, headgear::none, held::none, false, 0},              // townsman
    {yellow, magenta, magenta, yellow, headgear::long_hair, held::none, true, 0},  // woman
    {white, blue, blue, blue, headgear::hood, held::staff, true, 0},               // wizard
    {yellow, white, white, white, headgear::hood, held::staff, true, 0},           // cleric
    {yellow, red, red, yellow, headgear::crown, held::none, true, 0},              // king
    {white, magenta, yellow, yellow, headgear::hat, held::none, false, 0},         // jester
    {yellow, yellow, red, red, headgear::hat, held::none, false, 0},               // bard
    {yellow, black, magenta, magenta, headgear::hood, held::sword, false, 0},      // thief
    {white, cyan, blue, white, headgear::helmet, held::sword, false, 0},   // fighter (43: door)
    {white, cyan, red, white, headgear::helmet, held::sword, false, 0},    // fighter
    {yellow, red, yellow, red, headgear::long_hair, held::none, true, 0},  // barmaid
    {yellow, green, blue, yellow, headgear::none, held::none, false, 1},   // child
    {yellow, green, green, green, headgear::hood, held::bow, false, 0},    // ranger
};

// The body shapes that draw_creature knows.
enum class creature { beast, blob, winged, serpent, ghost, skeleton, spider, robot, humanoid };

// main colours the body, detail the eyes and markings.
struct creature_look {
    creature kind;
    uint8_t main, detail;
};

// Starts clear for outline(); the colour names c and e are used by every shape below.
void draw_creature(painter& d, const creature_look& look) {
    d.fill(clear);
    const uint8_t c = look.main, e = look.detail;
    switch (look.kind) {
        case creature::beast:  // four-legged animal in profile
            d.ellipse(15, 18, 10, 6, c);
            d.disc(25, 11, 4, c);
            d.rect(27, 12, 30, 14, c);
            d.dot(26, 10, e);
            d.peak(24, 4, 2, 7, c, c);
            // Four legs, two columns wide, from row 22 to 29.
            for (int x : {8, 12, 18, 22}) d.rect(x, 22, x + 1, 29, c);
            d.line(5, 16, 1, 12, c);
            break;
        case creature::blob:
            d.ellipse(16, 21, 13, 9, c);
            d.ellipse(16, 15, 8, 7, c);
            d.disc(12, 16, 2, white);
            d.disc(20, 16, 2, white);
            d.dot(12, 16, e);
            d.dot(20, 16, e);
            d.rect(12, 23, 20, 24, e);
            break;
        case creature::winged:
            // Each wing is 13 strips that grow one column wider each step; k % 3 == 2 pulls the
            // strip's bottom up two rows, giving a ragged edge. For k = 12 the right strip covers
            // x 18 to 30 and rows 14 to 20.
            for (int side : {-1, 1})
                for (int k = 0; k < 13; ++k)
                    d.rect(side > 0 ? 18 : 14 - k, 8 + k / 2, side > 0 ? 18 + k : 14,
                           16 + k / 3 - (k % 3 == 2 ? 2 : 0), c);
            d.ellipse(16, 17, 4, 8, e);
            d.disc(16, 8, 3, e);
            d.dot(15, 8, white);
            d.dot(17, 8, white);
            d.rect(15, 25, 17, 30, e);
            break;
        case creature::serpent:
            for (int x = 2; x < 28; ++x) {
                // A triangle wave: x / 2 running 0 to 7 gives 0, 1, 2, 3, 4, 3, 2, 1, doubled to 0
                // to 8 rows, so the body swings between rows 20 and 28 every 16 pixels.
                const int y = 20 + ((x / 2) % 8 < 4 ? (x / 2) % 4 : 4 - (x / 2) % 4) * 2;
                d.rect(x, y - 2, x, y + 2, c);
            }
            d.ellipse(26, 10, 4, 3, c);
            d.rect(25, 12, 27, 22, c);
            d.dot(27, 9, e);
            d.line(30, 11, 31, 13, red);
            break;
        case creature::ghost:
            d.ellipse(16, 13, 9, 10, c);
            d.rect(7, 13, 25, 26, c);
            // The hem alternates between rows 27 and 28 every three columns.
            for (int x = 7; x <= 25; ++x) d.dot(x, 27 + (x / 3) % 2, c);
            d.ellipse(12, 12, 2, 3, e);
            d.ellipse(20, 12, 2, 3, e);
            d.ellipse(16, 20, 2, 2, e);
            break;
        case creature::skeleton:
            d.disc(16, 6, 4, c);
            d.dot(14, 6, e);
            d.dot(18, 6, e);
            d.rect(15, 11, 16, 22, c);
            for (int y = 12; y <= 18; y += 2) d.rect(11, y, 20, y, c);
            d.line(11, 12, 7, 20, c);
            d.line(20, 12, 24, 20, c);
            d.line(15, 22, 12, 30, c);
            d.line(16, 22, 19, 30, c);
            d.rect(25, 8, 25, 22, white);
            break;
        case creature::spider:
            d.ellipse(16, 18, 7, 6, c);
            d.disc(16, 10, 4, c);
            d.dot(14, 9, e);
            d.dot(18, 9, e);
            for (int k = 0; k < 4; ++k) {
                // Four legs on each side, fanning from the body to 2 and 30 at rows 10, 15, 20 and
                // 25.
                d.line(11, 15 + k * 2, 2, 10 + k * 5, c);
                d.line(21, 15 + k * 2, 30, 10 + k * 5, c);
            }
            break;
        case creature::robot:
            d.rect(10, 3, 21, 11, c);
            d.rect(12, 6, 14, 8, e);
            d.rect(17, 6, 19, 8, e);
            d.rect(8, 13, 23, 23, c);
            d.rect(12, 16, 19, 20, e);
            d.rect(4, 13, 6, 22, c);
            d.rect(25, 13, 27, 22, c);
            d.rect(10, 24, 13, 30, c);
            d.rect(18, 24, 21, 30, c);
            d.rect(15, 0, 16, 2, e);
            break;
        case creature::humanoid:
            // draw_person fills and outlines the picture itself; returning here avoids a second
            // outline(), which would add another ring of black.
            draw_person(d, {c, e, black, e, headgear::horns, held::spear, false, 0});
            return;
    }
    d.outline();
}

// Indexed by tile - 48, 32 entries for tiles 48 to 79.
const creature_look creature_looks[32] = {
    {creature::humanoid, green, red},                                         // 48 orc
    {creature::skeleton, white, black},                                       // 49
    {creature::blob, green, black},      {creature::winged, magenta, black},  // bat
    {creature::spider, black, red},      {creature::serpent, green, yellow},
    {creature::ghost, white, black},     {creature::winged, red, yellow},  // dragon
    {creature::humanoid, red, black},                                      // daemon
    {creature::serpent, cyan, red},                                        // sea serpent
    {creature::beast, yellow, black},                                      // rat
    {creature::humanoid, yellow, green},                                   // troll
    {creature::beast, white, red},                                         // wolf
    {creature::ghost, cyan, blue},       {creature::blob, magenta, yellow},
    {creature::robot, white, cyan},  // 63
    {creature::beast, red, yellow},  // 64 horse
    {creature::beast, black, yellow},    {creature::winged, cyan, white},
    {creature::blob, red, yellow},       {creature::spider, magenta, yellow},
    {creature::serpent, yellow, black},  {creature::robot, cyan, magenta},
    {creature::skeleton, yellow, red},   {creature::ghost, magenta, white},
    {creature::humanoid, cyan, blue},    {creature::beast, magenta, white},
    {creature::winged, yellow, red},     {creature::blob, cyan, blue},
    {creature::robot, yellow, red},      {creature::spider, red, white},
    {creature::serpent, magenta, white},  // 79
};

// Small things that stand on any floor: barrels, crates, pots, plants, signs.
void draw_prop(painter& d, int index) {
    // Starts clear for outline(); the index picks both shape and colour.
    d.fill(clear);
    const uint8_t colours[5] = {yellow, red, cyan, magenta, white};
    // index / 5 % 5 picks the colour and index % 5 the shape, so indices 0 to 24 differ: index 7
    // is a red pot.
    const uint8_t c = colours[index / 5 % 5];
    switch (index % 5) {
        case 0:  // barrel
            d.ellipse(16, 18, 9, 11, c);
            for (int y : {10, 18, 26}) d.rect(8, y, 24, y, black);
            break;
        case 1:  // crate
            d.rect(6, 10, 25, 29, c);
            d.line(6, 10, 25, 29, black);
            d.line(25, 10, 6, 29, black);
            break;
        case 2:  // pot
            d.ellipse(16, 21, 9, 8, c);
            d.rect(12, 9, 20, 14, c);
            d.rect(10, 8, 22, 9, c);
            break;
        case 3:  // plant
            d.rect(12, 22, 20, 29, red);
            for (int k = -2; k <= 2; ++k) d.line(16, 22, 16 + k * 4, 8 + std::abs(k) * 3, green);
            for (int k = -2; k <= 2; ++k) d.disc(16 + k * 4, 8 + std::abs(k) * 3, 2, c);
            break;
        case 4:  // sign
            d.rect(15, 14, 17, 30, red);
            d.rect(5, 4, 27, 15, c);
            for (int y : {7, 10, 13}) d.rect(8, y, 24, y, black);
            break;
    }
    d.outline();
}

// Settlements on the planets, on bare black rock so that they suit every planet's ground.
void draw_planet_site(painter& d, int tile) {
    // Twelve blue specks placed by hash_cell with the tile as y, so each site has fixed specks
    // without using a random_source.
    d.fill(black);
    for (int i = 0; i < 12; ++i)
        d.dot(static_cast<int>(hash_cell(i, tile, 5) % 32),
              static_cast<int>(hash_cell(i, tile, 6) % 32), blue);
    switch (tile) {
        case bin_tile::colony:
            // A dome drawn as a whole ellipse; the rect that follows blanks its lower half, and a
            // white base and yellow windows go on top.
            d.ellipse(16, 22, 13, 11, white);
            d.ellipse(16, 22, 11, 9, cyan);
            d.rect(0, 23, 31, 31, black);
            d.rect(3, 23, 28, 26, white);
            for (int x = 8; x < 26; x += 6) d.rect(x, 15, x + 2, 18, yellow);
            break;
        case bin_tile::beacon:
            d.rect(14, 6, 17, 28, white);
            d.peak(15, 20, 9, 29, white, cyan);
            d.disc(15, 5, 3, red);
            d.disc(15, 5, 1, yellow);
            break;
        case bin_tile::mine:
            // A magenta and red mountain with a black shaft framed in yellow.
            d.peak(16, 4, 15, 28, magenta, red);
            d.rect(12, 18, 19, 28, black);
            d.rect(11, 17, 20, 17, yellow);
            d.rect(11, 17, 11, 28, yellow);
            d.rect(20, 17, 20, 28, yellow);
            break;
    }
}

// Shore tiles 100 to 114 lie on land cells next to water. Tile 100 + m - 1, where the bits of
// m say which neighbours are water: 1 north, 2 east, 4 south, 8 west. The water side is drawn
// opaque, the land side is see-through and shows the ground beneath.
void draw_shore(painter& d, int water_sides) {
    // How far the water reaches into the cell at position t along a side: a gentle wave that
    // repeats every 32 pixels, so that neighbouring shore cells join up.
    static const int reach[32] = {7, 7, 8, 8, 9, 9,  9,  8, 8, 7, 6, 6, 5, 5, 5, 6,
                                  6, 7, 8, 9, 9, 10, 10, 9, 8, 8, 7, 6, 6, 6, 7, 7};
    // Each water side gives a depth, the distance from that side less the reach there; the
    // smallest depth decides. For north only at x = 0 (reach 7): rows 0 to 5 water, row 6 surf,
    // rows 7 and 8 beach, row 9 on see-through.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // distance from each water side, less that side's reach: below 0 is water
            int depth = 99;
            if (water_sides & 1)
                depth = std::min(depth, y - reach[x]);
            // Along the east and west sides the reach is indexed by y, the position along that
            // side, so every side has the same wave.
            if (water_sides & 2)
                depth = std::min(depth, 31 - x - reach[y]);
            if (water_sides & 4)
                depth = std::min(depth, 31 - y - reach[x]);
            if (water_sides & 8)
                depth = std::min(depth, x - reach[y]);
            // The water side uses water_pixel with cyan, the same texture as the plain water tile,
            // so shore and water meet without a seam.
            if (depth < -1)
                d.dot(x, y, water_pixel(x, y, cyan));
            else if (depth < 0)
                d.dot(x, y, white);  // surf
            else if (depth < 2)
                d.dot(x, y, yellow);  // beach
            else
                d.dot(x, y, clear);
        }
}

// Seeds with tile + 1000, so each tile's picture depends only on its index; picture{} starts all
// zero.
tile_picture draw_bin_tile(int tile) {
    tile_picture picture{};
    painter d{picture};
    random_source random(static_cast<uint32_t>(tile) + 1000);
    using namespace bin_tile;
    // Tests in this order because the ranges nest: the time door lies inside the people, and
    // planet sites and the street lie inside the props, so they are taken out first. The shore
    // mask is tile - 99, 1 to 15.
    if (tile < bridge)
        draw_terrain(d, tile, random);
    else if (tile < first_person)
        draw_structure(d, tile, random);
    else if (tile == time_door)
        draw_time_door(d, random);
    else if (tile < first_monster)
        draw_person(d, person_looks[tile - first_person]);
    else if (tile < first_prop)
        draw_creature(d, creature_looks[tile - first_monster]);
    else if (tile >= colony && tile <= mine)
        draw_planet_site(d, tile);
    else if (tile == street)
        draw_street(d, random);
    else if (tile < first_shore)
        draw_prop(d, tile - first_prop);
    else
        draw_shore(d, tile - first_shore + 1);
    return picture;
}

// ---------------------------------------------------------------------------------------
// The planet tile files: the same 13 roles in two climates.

struct planet_colours {
    // The colours of one planet climate: ground is the fill, dark and accent shade details, glow
    // and bright light them, and field fills the dark plain.
    uint8_t ground, accent, dark, bright, glow, field;
};
// Hot rock: red ground with yellow accents, black field.
const planet_colours inner_planets{red, yellow, black, white, yellow, black};     // hot rock
const planet_colours outer_planets{cyan, white, black, magenta, magenta, white};  // frozen

namespace planet_tile {
// Tile indices in each planet tile file, 13 of them.
constexpr int plain = 0, dust = 1, rough = 2, craters = 3, peaks = 4, boulders = 5, dunes = 6,
              fissures = 7, crystals = 8, vents = 9, dark_plain = 10, mesa = 11, pool = 12,
              count = 13;
}

// The seed is tile_set * 100 plus the tile index, so the two climates draw different details.
tile_picture draw_planet_tile(int tile, const planet_colours& k, uint32_t seed) {
    tile_picture picture{};
    painter d{picture};
    random_source random(seed + static_cast<uint32_t>(tile));
    using namespace planet_tile;
    // The dark plain uses the field colour, every other tile the ground colour.
    d.fill(tile == dark_plain ? k.field : k.ground);
    switch (tile) {
        case plain:
            d.speckle(random, 10, k.accent);
            d.speckle(random, 6, k.dark);
            break;
        case dust:
            d.speckle(random, 70, k.dark);
            break;
        case rough:
            for (int i = 0; i < 6; ++i) {
                const int x = random.between(0, 24), y = random.between(2, 30);
                d.line(x, y, x + 6, y - 2, k.accent);
                d.line(x, y + 1, x + 6, y - 1, k.dark);
            }
            break;
        case craters:
            for (int i = 0; i < 3; ++i) {
                const int x = random.between(7, 24), y = random.between(7, 24),
                          r = random.between(3, 6);
                d.disc(x, y, r + 1, k.accent);
                d.disc(x + 1, y + 1, r, k.dark);
            }
            break;
        case peaks:
            d.peak(20, 3, 10, 28, k.accent, k.dark);
            d.peak(9, 10, 8, 30, k.accent, k.dark);
            break;
        case boulders:
            for (int i = 0; i < 6; ++i) {
                const int x = random.between(4, 27), y = random.between(4, 27);
                d.disc(x, y, 3, k.dark);
                d.dot(x - 1, y - 1, k.accent);
            }
            break;
        case dunes:
            for (int y = 4; y < 32; y += 7)
                for (int x = 0; x < 32; ++x) d.dot(x, y + (x / 4) % 2, k.accent);
            break;
        case fissures:
            for (int i = 0; i < 3; ++i) {
                // Each fissure runs from row 0 to 31, swaying by one column a row, with a glowing
                // pixel to its right.
                int x = random.below(32), y = 0;
                while (y < 32) {
                    d.dot(x, y, k.dark);
                    d.dot(x + 1, y, k.glow);
                    x += random.between(-1, 1);
                    ++y;
                }
            }
            break;
        case crystals:
            for (int i = 0; i < 5; ++i) {
                const int x = random.between(4, 27), y = random.between(10, 30);
                // Narrow crystal spikes 8 rows tall, lit on the left.
                d.peak(x, y - 8, 2, y, k.bright, k.accent);
            }
            break;
        case vents:
            for (int i = 0; i < 3; ++i) {
                const int x = random.between(6, 25), y = random.between(14, 27);
                d.ellipse(x, y, 4, 2, k.dark);
                d.disc(x, y - 6, 2, k.accent);
                d.disc(x + 1, y - 10, 1, k.accent);
            }
            break;
        case dark_plain:
            // Where ground and field share a colour the specks use dark so they still show;
            // otherwise they are ground colour: red on black for the inner planets, cyan on white
            // for the outer.
            d.speckle(random, 16, k.ground == k.field ? k.dark : k.ground);
            break;
        case mesa:
            d.rect(3, 6, 28, 18, k.accent);
            d.rect(3, 19, 28, 25, k.dark);
            d.speckle(random, 6, k.ground);
            break;
        case pool:
            d.ellipse(16, 16, 13, 9, k.dark);
            d.ellipse(16, 16, 11, 7, k.glow);
            d.ellipse(13, 14, 4, 2, k.bright);
            break;
        default:
            break;
    }
    return picture;
}

// ---------------------------------------------------------------------------------------
// Maps.

constexpr int side = 64;
using grid = std::array<uint8_t, side * side>;
using npc_table = std::array<uint8_t, 512>;

// A map position in cells.
struct cell {
    int x, y;
};

bool inside(int x, int y) {
    return x >= 0 && x < side && y >= 0 && y < side;
}
// No bounds check: x and y must lie in 0 to 63.
uint8_t& at(grid& g, int x, int y) {
    return g[static_cast<size_t>(y * side + x)];
}
bool is_water(int tile) {
    return tile == bin_tile::water || tile == bin_tile::deep_water;
}
// Land tiles 0 to 12. The planet tile indices also end at 12, so on planet maps every planet
// ground counts as terrain too.
bool is_terrain(int tile) {
    return tile <= bin_tile::rocks;
}

// Turns every land cell that touches water into the matching shore tile, and water far
// from land into deep water. Cells beyond the edge count as land.
void add_shores(grid& g) {
    // Reads from a copy so cells changed in this pass do not change the decisions for their
    // neighbours.
    const grid before = g;
    const auto water = [&](int x, int y) {
        return inside(x, y) && is_water(before[static_cast<size_t>(y * side + x)]);
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int tile = before[static_cast<size_t>(y * side + x)];
            if (is_water(tile)) {
                // Water becomes deep only when every cell of its 5 by 5 neighbourhood inside the
                // map is water; cells beyond the edge are skipped here, so water on the border can
                // be deep, and water beside land always stays plain water.
                bool open = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (inside(x + dx, y + dy) && !water(x + dx, y + dy))
                            open = false;
                at(g, x, y) = static_cast<uint8_t>(open ? bin_tile::deep_water : bin_tile::water);
                continue;
            }
            // Only land tiles can become shore; structures, streets, bridges and settlements stay.
            if (!is_terrain(tile))
                continue;
            // Water north and west gives 1 | 8 = 9 and tile 100 + 9 - 1 = 108.
            const int sides = (water(x, y - 1) ? 1 : 0) | (water(x + 1, y) ? 2 : 0) |
                              (water(x, y + 1) ? 4 : 0) | (water(x - 1, y) ? 8 : 0);
            if (sides != 0)
                at(g, x, y) = static_cast<uint8_t>(bin_tile::first_shore + sides - 1);
        }
}

// Figure entries are 8 bytes, 64 of them in a 512-byte table; byte 0 holds x, byte 1 y and byte 4
// the tile, and the other bytes are left as they are.
void put_npc(npc_table& table, int index, int x, int y, int tile) {
    uint8_t* entry = table.data() + index * 8;
    entry[0] = static_cast<uint8_t>(x);
    entry[1] = static_cast<uint8_t>(y);
    entry[4] = static_cast<uint8_t>(tile);
}

// Places up to count figures on random cells that the test accepts, one figure a cell.
template <typename Accept, typename Pick>
int scatter_npcs(npc_table& table, int first, int count, random_source& random, Accept accept,
                 Pick pick) {
    // placed is the next free entry; the loop stops after 4000 tries, at first + count, or at
    // entry 64, the table's end, and the return value is where a later call continues.
    int placed = first;
    for (int tries = 0; tries < 4000 && placed < first + count && placed < 64; ++tries) {
        const int x = random.below(side), y = random.below(side);
        if (!accept(x, y))
            continue;
        bool taken = false;
        // An entry with a nonzero tile byte is in use; every tile placed here is 32 or more, so a
        // placed figure always counts.
        for (int i = 0; i < placed; ++i)
            if (table[static_cast<size_t>(i * 8 + 4)] != 0 &&
                table[static_cast<size_t>(i * 8)] == x &&
                table[static_cast<size_t>(i * 8 + 1)] == y)
                taken = true;
        if (taken)
            continue;
        // pick draws from the same sequence, so its draws shift the positions tried after it.
        put_npc(table, placed++, x, y, pick(random));
    }
    return placed;
}

// ---- world maps ----

enum class climate { temperate, ravaged, inner_planet, outer_planet };

// How one world or planet map is made; slot is its place in the map file.
struct world_plan {
    int slot;
    climate kind;
    uint32_t seed;
    int land_percent;
    int scale;               // size of the land masses, in cells
    int lowland;             // which plain a planet is mostly covered with, 0 to 3
    std::vector<cell> keep;  // cells that must be plain land: time doors, fixed figures
    bool monsters;           // gets an NPC table of its own
};

// The terrain of a land cell from its height rank among the land cells (0 lowest to 99
// highest) and a second noise value for how wet it is.
uint8_t world_terrain(const world_plan& plan, int rank, int wet, random_source& random) {
    using namespace bin_tile;
    // Temperate land by height rank, then by wetness: rank 90 gives mountains, and rank 50 with
    // wet 130 gives scrub, since the rank is not below 30.
    if (plan.kind == climate::temperate) {
        if (rank > 96)
            return snow;
        if (rank > 88)
            return mountains;
        if (rank > 76)
            return hills;
        if (wet > 150)
            return rank < 15 ? swamp : forest;
        if (wet > 122)
            return rank < 30 ? grass : scrub;
        if (wet < 80)
            return desert;
        // Only dry middling land draws a number: 1 in 16 farmland, 1 in 16 rocks, the rest plains.
        const int sprinkle = random.below(16);
        return sprinkle == 0 ? farmland : sprinkle == 1 ? rocks : plains;
    }
    if (plan.kind == climate::ravaged) {
        if (rank > 90)
            return mountains;
        // Two in three of this height band are badlands, the rest lava.
        if (rank > 78)
            return random.below(3) ? badlands : lava;
        if (rank > 66)
            return hills;
        if (wet > 160)
            return swamp;
        if (wet > 135)
            return scrub;
        if (wet < 115)
            return desert;
        return plains;
    }
    using namespace planet_tile;
    // Planet maps hold planet_tile indices, not main tile indices; every planet land cell draws
    // one number, and 1 in 40 each become crystals, vents or fissures whatever their height.
    const int sprinkle = random.below(40);
    if (sprinkle == 0)
        return crystals;
    if (sprinkle == 1)
        return vents;
    if (sprinkle == 2)
        return fissures;
    if (rank > 93)
        return peaks;
    if (rank > 87)
        return mesa;
    if (rank > 80)
        return boulders;
    // Very wet land is craters on the outer planets and pools on the inner ones.
    if (rank > 74 || (wet > 165 && plan.kind == climate::outer_planet))
        return craters;
    if (wet > 165)
        return pool;
    static const uint8_t plains_by_lowland[4][3] = {{plain, dust, rough},
                                                    {dust, dark_plain, plain},
                                                    {dunes, plain, dust},
                                                    {rough, plain, dark_plain}};
    const uint8_t* choice = plains_by_lowland[plan.lowland];
    // Wet above 130 takes the third choice, below 95 the second, else the first: with lowland 2,
    // wet 140 gives dust and wet 90 plain.
    return wet > 130 ? choice[2] : wet < 95 ? choice[1] : choice[0];
}

// Builds heights, picks a sea level, lays terrain by height rank, keeps the kept cells plain, adds
// shores, then places settlements and, when asked, monsters, all from one random sequence seeded
// by plan.seed.
void build_world(const world_plan& plan, grid& g, npc_table& npcs) {
    const bool planet = plan.kind == climate::inner_planet || plan.kind == climate::outer_planet;
    // Height: fractal noise, pulled down towards the edges on the worlds ringed by sea.
    std::array<int, side * side> height{};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int h = fractal_noise(x, y, plan.scale, plan.seed);
            const int edge = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
            // On the worlds ringed by sea, cells within 10 of the edge sink: edge 0 loses 90, edge
            // 9 loses 9.
            if (!planet && edge < 10)
                h -= (10 - edge) * 9;
            height[static_cast<size_t>(y * side + x)] = h;
        }
    std::array<int, side* side> sorted = height;
    std::sort(sorted.begin(), sorted.end());
    // The height at position 4096 * (100 - land_percent) / 100 of the sorted heights; with 42%
    // that is position 2375, and cells at or above it are land, so about land_percent of the map
    // is land, more where heights tie.
    const int sea_level =
        sorted[static_cast<size_t>(side * side * (100 - plan.land_percent) / 100)];
    std::array<bool, side * side> land{};
    for (int i = 0; i < side * side; ++i)
        land[static_cast<size_t>(i)] = height[static_cast<size_t>(i)] >= sea_level;
    // Each kept cell and its eight neighbours become land, so the kept cell does not touch water
    // and add_shores leaves it plain.
    for (const cell& c : plan.keep)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(c.x + dx, c.y + dy))
                    land[static_cast<size_t>((c.y + dy) * side + c.x + dx)] = true;
    // Runs after the kept cells, so the border ring is water even there.
    if (!planet)
        for (int i = 0; i < side; ++i)  // the outermost ring is always open sea
            for (const cell c : {cell{i, 0}, cell{i, side - 1}, cell{0, i}, cell{side - 1, i}})
                land[static_cast<size_t>(c.y * side + c.x)] = false;

    random_source random(plan.seed);
    std::vector<int> land_heights;
    for (int i = 0; i < side * side; ++i)
        if (land[static_cast<size_t>(i)])
            land_heights.push_back(height[static_cast<size_t>(i)]);
    std::sort(land_heights.begin(), land_heights.end());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const size_t i = static_cast<size_t>(y * side + x);
            if (!land[i]) {
                g[i] = bin_tile::water;
                continue;
            }
            // The rank is the share of land heights strictly lower than this cell's, 0 to 99: with
            // 1000 land cells and 500 lower, 50.
            const auto below =
                std::lower_bound(land_heights.begin(), land_heights.end(), height[i]);
            const int rank = static_cast<int>((below - land_heights.begin()) * 100 /
                                              static_cast<long>(land_heights.size()));
            // Wetness is fractal noise at scale 16 with its own seed, so it does not follow
            // height.
            g[i] = world_terrain(plan, rank, fractal_noise(x, y, 16, plan.seed + 7), random);
        }
    // Set after the terrain pass, so no sprinkle can replace a kept cell.
    for (const cell& c : plan.keep) at(g, c.x, c.y) = bin_tile::plains;
    add_shores(g);

    // Settlements on dry inland cells, apart from each other and from the kept cells.
    const auto open_land = [&](int x, int y) {
        if (!inside(x, y) || !is_terrain(at(g, x, y)))
            return false;
        for (const cell& c : plan.keep)
            if (std::abs(c.x - x) <= 2 && std::abs(c.y - y) <= 2)
                return false;
        return true;
    };
    std::vector<cell> placed;
    using namespace bin_tile;
    // Sites are placed in array order, so the first ones are placed even when tries run out.
    const std::array<uint8_t, 8> sites =
        planet ? std::array<uint8_t, 8>{colony, colony, beacon, mine, colony, mine, beacon, colony}
               : std::array<uint8_t, 8>{town, town, castle, town, cave, tower, cave, town};
    size_t next = 0;
    for (int tries = 0; tries < 3000 && next < sites.size(); ++tries) {
        // x and y from 3 to 60, so the 3 by 3 check below stays inside the map.
        const int x = random.between(3, side - 4), y = random.between(3, side - 4);
        bool ok = open_land(x, y);
        for (int dy = -1; dy <= 1 && ok; ++dy)
            for (int dx = -1; dx <= 1 && ok; ++dx) ok = open_land(x + dx, y + dy);
        // Each new settlement must be at least 12 cells from every earlier one, counted along x
        // plus y.
        for (const cell& p : placed)
            if (std::abs(p.x - x) + std::abs(p.y - y) < 12)
                ok = false;
        if (!ok)
            continue;
        at(g, x, y) = sites[next++];
        placed.push_back({x, y});
    }

    if (plan.monsters) {
        // Up to 24 land monsters, tiles 48 to 62, on open land, which now excludes settlements;
        // then up to 4 of tile 57 on deep water, continuing from the next free entry.
        int placed_npcs = scatter_npcs(npcs, 0, 24, random, open_land, [](random_source& r) {
            return bin_tile::first_monster + r.below(15);
        });
        scatter_npcs(
            npcs, placed_npcs, 4, random,
            [&](int x, int y) { return at(g, x, y) == bin_tile::deep_water; },
            [](random_source&) { return bin_tile::first_monster + 9; });
    }
}

// ---- towns ----

enum class town_kind { village, walled, port, castle };

// How one town map is made; slot is its place in both files.
struct town_plan {
    int slot;
    town_kind kind;
    uint32_t seed;
    bool monsters;  // the people are monsters: an enemy stronghold
};

// A rectangle of cells with both corners included.
struct box {
    int x0, y0, x1, y1;
};

// True when the boxes, each grown by gap, touch or overlap; with gap 2 two houses need at least
// two free cells between them.
bool overlaps(const box& a, const box& b, int gap) {
    return a.x0 - gap <= b.x1 && b.x0 - gap <= a.x1 && a.y0 - gap <= b.y1 && b.y0 - gap <= a.y1;
}

// Border cells take edge, inside cells inner; no bounds check.
void frame(grid& g, const box& b, uint8_t edge, uint8_t inner) {
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
            at(g, x, y) = (x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1) ? edge : inner;
}

// Builds countryside, walls, streets, buildings, trees and gates in that order, each step
// overwriting the last, then shores and figures.
void build_town(const town_plan& plan, grid& g, npc_table& npcs) {
    using namespace bin_tile;
    random_source random(plan.seed);
    const bool castle_map = plan.kind == town_kind::castle;
    // Countryside.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int n = fractal_noise(x, y, 16, plan.seed);
            // Noise above 170 gives forest, 151 to 170 scrub, below 90 grass, the rest plains.
            at(g, x, y) = n > 170 ? forest : n > 150 ? scrub : n < 90 ? grass : plains;
        }
    // The coast starts at x 49 to 52, since value_noise / 64 is 0 to 3.
    if (plan.kind == town_kind::port)  // the sea along the east side, with a wavy coast
        for (int y = 0; y < side; ++y)
            for (int x = 49 + value_noise(0, y, 8, plan.seed) / 64; x < side; ++x)
                at(g, x, y) = water;

    // A castle keeps 9 cells so its moat, four cells outside the walls, stays inside the map;
    // other towns use 7 to 9.
    const int margin = castle_map ? 9 : 7 + random.below(3);
    // Braced initialisers run left to right, so the random draws come in a fixed order: y0, x1,
    // then y1. A port's walls end near x 44, before the sea.
    const box walls{margin, margin + random.below(3),
                    (plan.kind == town_kind::port ? 44 : 56) - random.below(3),
                    side - 1 - margin - random.below(3)};
    const int mid_x = (walls.x0 + walls.x1) / 2, mid_y = (walls.y0 + walls.y1) / 2;
    if (castle_map) {  // a moat two cells outside the walls
        // The outer ring at distance 4 is all water and the ring at 3 is water with plains inside;
        // the loop then turns everything within 2 of the walls to grass, leaving a moat two cells
        // wide.
        frame(g, {walls.x0 - 3, walls.y0 - 3, walls.x1 + 3, walls.y1 + 3}, water, plains);
        frame(g, {walls.x0 - 4, walls.y0 - 4, walls.x1 + 4, walls.y1 + 4}, water, water);
        for (int y = walls.y0 - 2; y <= walls.y1 + 2; ++y)
            for (int x = walls.x0 - 2; x <= walls.x1 + 2; ++x) at(g, x, y) = grass;
    }
    // Walled towns and castles get a wall with grass inside; a village only gets a plain square.
    if (plan.kind != town_kind::village)
        frame(g, walls, castle_map ? stone_wall : brick_wall, grass);
    else
        for (int y = walls.y0; y <= walls.y1; ++y)
            for (int x = walls.x0; x <= walls.x1; ++x) at(g, x, y) = plains;

    // Streets from gate to gate through the middle; gates in the walls.
    for (int x = walls.x0; x <= walls.x1; ++x) at(g, x, mid_y) = at(g, x, mid_y + 1) = street;
    for (int y = walls.y0; y <= walls.y1; ++y) at(g, mid_x, y) = at(g, mid_x + 1, y) = street;
    // A castle's south road crosses the moat by bridge at rows y1 + 3 and y1 + 4, then runs as
    // street to the map's edge.
    if (castle_map)
        for (int y = walls.y1 + 1; y <= walls.y1 + 4; ++y) {
            at(g, mid_x, y) = at(g, mid_x + 1, y) = y >= walls.y1 + 3 ? bridge : street;
        }
    for (int y = walls.y1 + 5; castle_map && y < side; ++y)
        at(g, mid_x, y) = at(g, mid_x + 1, y) = street;
    at(g, mid_x, mid_y) = fountain;
    // The pier is street up to x 48 and bridge from 49, out to x 57.
    if (plan.kind == town_kind::port)  // a pier into the harbour
        for (int x = walls.x1 + 1; x < 58; ++x)
            at(g, x, mid_y) = at(g, x, mid_y + 1) = x > 48 ? bridge : street;

    // Buildings, or the keep of a castle.
    std::vector<box> houses;
    std::vector<cell> counters;
    // The street boxes are one cell wider on each side, so houses keep a cell away from the
    // streets.
    const box street_x{walls.x0, mid_y - 1, walls.x1, mid_y + 2},
        street_y{mid_x - 1, walls.y0, mid_x + 2, walls.y1};
    if (castle_map) {
        // The keep spans from three rows below the north wall to three above the middle street,
        // with a door and a street corridor to a throne; it goes into houses so no house is built
        // against it.
        const box keep{mid_x - 9, walls.y0 + 3, mid_x + 10, mid_y - 3};
        frame(g, keep, stone_wall, stone_floor);
        at(g, mid_x, keep.y1) = at(g, mid_x + 1, keep.y1) = door;
        for (int y = keep.y0 + 1; y < keep.y1; ++y) at(g, mid_x, y) = at(g, mid_x + 1, y) = street;
        at(g, mid_x, keep.y0 + 2) = throne;
        houses.push_back(keep);
        // 3 by 3 corner towers inside each wall corner.
        for (const cell corner : {cell{walls.x0, walls.y0}, cell{walls.x1 - 2, walls.y0},
                                  cell{walls.x0, walls.y1 - 2}, cell{walls.x1 - 2, walls.y1 - 2}})
            frame(g, {corner.x, corner.y, corner.x + 2, corner.y + 2}, stone_wall, stone_floor);
    }
    // Up to 9 buildings, counting the keep, in 400 tries; a house spans w + 1 by h + 1 cells,
    // since box includes both corners.
    for (int tries = 0; tries < 400 && houses.size() < 9; ++tries) {
        const int w = random.between(6, 10), h = random.between(5, 8);
        const box b{random.between(walls.x0 + 2, walls.x1 - 2 - w),
                    random.between(walls.y0 + 2, walls.y1 - 2 - h), 0, 0};
        const box house{b.x0, b.y0, b.x0 + w, b.y0 + h};
        if (house.x0 <= walls.x0 + 1 || house.y0 <= walls.y0 + 1)
            continue;
        if (overlaps(house, street_x, 0) || overlaps(house, street_y, 0))
            continue;
        // In a castle, houses stay off the columns of the corner towers.
        if (castle_map && (house.x0 <= walls.x0 + 3 || house.x1 >= walls.x1 - 3))
            continue;
        bool free = true;
        for (const box& other : houses) free = free && !overlaps(house, other, 2);
        if (!free)
            continue;
        frame(g, house, brick_wall, wood_floor);
        // Door on the side that faces the nearer street; windows on the far side.
        const bool faces_down = house.y1 < mid_y;
        const int door_y = faces_down ? house.y1 : house.y0;
        const int door_x = (house.x0 + house.x1) / 2;
        at(g, door_x, door_y) = door;
        at(g, house.x0 + 2, faces_down ? house.y0 : house.y1) = window_wall;
        at(g, house.x1 - 2, faces_down ? house.y0 : house.y1) = window_wall;
        const int counter_y = faces_down ? house.y0 + 2 : house.y1 - 2;
        // Alternates by the count of buildings so far, so in a castle the keep shifts which houses
        // are shops; a shop gets a counter row and a keeper's cell one row beyond it, away from
        // the door.
        if (houses.size() % 2 == 0) {
            for (int x = house.x0 + 2; x <= house.x1 - 2; ++x) at(g, x, counter_y) = counter;
            counters.push_back({house.x0 + 3, faces_down ? counter_y - 1 : counter_y + 1});
        } else {
            at(g, house.x0 + 1, faces_down ? house.y0 + 1 : house.y1 - 1) = bed;
            at(g, house.x1 - 1, faces_down ? house.y0 + 1 : house.y1 - 1) = chest;
        }
        houses.push_back(house);
    }
    // Trees in the open ground inside the walls.
    for (int i = 0; i < 14; ++i) {
        const int x = random.between(walls.x0 + 1, walls.x1 - 1),
                  y = random.between(walls.y0 + 1, walls.y1 - 1);
        if (at(g, x, y) == grass || at(g, x, y) == plains)
            at(g, x, y) = tree;
    }
    // Gates: openings in the wall where the streets leave the town; a castle has only the
    // one that its bridge leads to.
    if (plan.kind != town_kind::village) {
        // The eight cells where the streets cross the walls; in a castle only the two southern
        // ones open, and the rest are walled again.
        for (const cell c :
             {cell{mid_x, walls.y1}, cell{mid_x + 1, walls.y1}, cell{mid_x, walls.y0},
              cell{mid_x + 1, walls.y0}, cell{walls.x0, mid_y}, cell{walls.x0, mid_y + 1},
              cell{walls.x1, mid_y}, cell{walls.x1, mid_y + 1}}) {
            const bool walled_up = castle_map && c.y != walls.y1;
            at(g, c.x, c.y) = walled_up ? stone_wall : street;
        }
    }
    // Adds shore along a port's sea and a castle's moat; walls, streets and bridges are not land
    // tiles and stay.
    add_shores(g);

    // People: guards at the gates, keepers behind the counters, folk about the streets.
    const int guard = plan.monsters ? first_monster : first_person;
    const auto person = [&](random_source& r) {
        if (plan.monsters)
            return first_monster + r.below(9);
        // Tiles 34 to 47; 43 is the time door, so it is replaced by 35.
        const int pick = first_person + 2 + r.below(14);
        return pick == time_door ? first_person + 3 : pick;
    };
    int count = 0;
    // Four guards inside the south, west and east gates; villages have no walls and no guards.
    if (plan.kind != town_kind::village)
        for (const cell c : {cell{mid_x - 1, walls.y1 - 1}, cell{mid_x + 2, walls.y1 - 1},
                             cell{walls.x0 + 1, mid_y - 1}, cell{walls.x1 - 1, mid_y + 2}}) {
            put_npc(npcs, count, c.x, c.y, guard + count % 2);
            ++count;
        }
    if (castle_map) {
        // The ruler stands in the keep, six rows inside the north wall, between two guards: tile
        // 39, or 56 in a monster stronghold.
        put_npc(npcs, count++, mid_x, walls.y0 + 6,
                plan.monsters ? first_monster + 8 : first_person + 7);
        put_npc(npcs, count++, mid_x - 2, walls.y0 + 6, guard);
        put_npc(npcs, count++, mid_x + 3, walls.y0 + 6, guard);
    }
    // One keeper at each counter: tile 34, or 55 for monsters.
    for (const cell& c : counters)
        put_npc(npcs, count++, c.x, c.y, plan.monsters ? first_monster + 7 : first_person + 2);
    // Up to 18 more figures strictly inside the walls on streets, grass, plains or floors; the
    // taken check keeps them off the cells of guards and keepers.
    scatter_npcs(
        npcs, count, 18, random,
        [&](int x, int y) {
            const int t = at(g, x, y);
            return x > walls.x0 && x < walls.x1 && y > walls.y0 && y < walls.y1 &&
                   (t == street || t == grass || t == plains || t == wood_floor ||
                    t == stone_floor);
        },
        person);
}

// ---- the catalogue of demo maps ----

// The cells that must stay plain open land: the time doors of a period's world map, and
// the fixed figures of the one world map that has them.
std::vector<cell> door_cells(int period) {
    // The time door cells of one period, from the map catalogue, for a world map to keep plain.
    std::vector<cell> cells;
    for (const door_position& door : time_doors[period]) cells.push_back({door.x, door.y});
    return cells;
}

std::vector<cell> fixed_figure_cells() {
    std::vector<cell> cells;
    // The positions of the first four entries of the fixed figure table, read with the catalogue's
    // entry size and field offsets.
    for (int entry = 0; entry < 4; ++entry)
        cells.push_back({fixed_npc_table[entry * npc_entry_size + npc_entry_x],
                         fixed_npc_table[entry * npc_entry_size + npc_entry_y]});
    return cells;
}

std::vector<world_plan> world_plans() {
    // Slots 27 to 31 are temperate or ravaged worlds holding the time doors of periods 0 to 4,
    // slots 32 to 40 are planets; only slot 27 gets monsters and only slot 39 keeps the fixed
    // figures' cells.
    return {
        {27, climate::temperate, 101, 42, 16, 0, door_cells(0), true},
        {28, climate::temperate, 102, 50, 32, 0, door_cells(1), false},
        {29, climate::temperate, 103, 40, 16, 0, door_cells(2), false},
        {30, climate::temperate, 104, 38, 16, 0, door_cells(3), false},
        {31, climate::ravaged, 105, 40, 16, 0, door_cells(4), false},
        {32, climate::inner_planet, 106, 90, 16, 0, {}, false},
        {33, climate::inner_planet, 107, 72, 32, 2, {}, false},
        {34, climate::outer_planet, 108, 86, 16, 3, {}, false},
        {35, climate::outer_planet, 109, 70, 32, 2, {}, false},
        {36, climate::outer_planet, 110, 80, 16, 1, {}, false},
        {37, climate::outer_planet, 111, 66, 16, 0, {}, false},
        {38, climate::outer_planet, 112, 60, 32, 2, {}, false},
        {39, climate::outer_planet, 113, 84, 16, 1, fixed_figure_cells(), false},
        {40, climate::outer_planet, 114, 78, 16, 3, {}, false},
    };
}

// Towns in slots 0 to 16; only slot 13, a castle, is a monster stronghold.
const town_plan town_plans[] = {
    {0, town_kind::village, 201, false}, {1, town_kind::walled, 202, false},
    {2, town_kind::port, 203, false},    {3, town_kind::port, 204, false},
    {4, town_kind::village, 205, false}, {5, town_kind::walled, 206, false},
    {6, town_kind::walled, 207, false},  {7, town_kind::village, 208, false},
    {8, town_kind::walled, 209, false},  {9, town_kind::walled, 210, false},
    {10, town_kind::walled, 211, false}, {11, town_kind::walled, 212, false},
    {12, town_kind::walled, 213, false}, {13, town_kind::castle, 214, true},
    {14, town_kind::castle, 215, false}, {15, town_kind::castle, 216, false},
    {16, town_kind::castle, 217, false},
};

// The map file has 41 slots of 4096 bytes, one byte a cell; the heap file has 28 tables of 512
// bytes, for slots 0 to 27.
constexpr int map_slots = 41, heap_slots = 28;

struct demo_maps {
    std::vector<uint8_t> map_file, heap_file;
};

// Unused slots, 17 to 26, stay zero; each plan seeds its own random_source, so building order does
// not change the bytes.
demo_maps build_maps() {
    demo_maps maps{std::vector<uint8_t>(map_slots * 4096, 0),
                   std::vector<uint8_t>(heap_slots * 512, 0)};
    const auto store = [&](int slot, const grid& g, const npc_table& npcs) {
        std::copy(g.begin(), g.end(), maps.map_file.begin() + slot * 4096);
        // Slots 28 and above have no place in the heap file; their figure tables are dropped.
        if (slot < heap_slots)
            std::copy(npcs.begin(), npcs.end(), maps.heap_file.begin() + slot * 512);
    };
    for (const town_plan& plan : town_plans) {
        grid g{};
        npc_table npcs{};
        build_town(plan, g, npcs);
        store(plan.slot, g, npcs);
    }
    for (const world_plan& plan : world_plans()) {
        grid g{};
        npc_table npcs{};
        build_world(plan, g, npcs);
        store(plan.slot, g, npcs);
    }
    return maps;
}

// Concatenates 512-byte tiles in order: 115 * 512 = 58880 bytes for the main file, 13 * 512 = 6656
// for a planet file.
std::vector<uint8_t> encode_tiles(const std::vector<tile_picture>& pictures) {
    std::vector<uint8_t> bytes;
    bytes.reserve(pictures.size() * 512);
    for (const tile_picture& picture : pictures) {
        const std::array<uint8_t, 512> tile = encode_tile(picture);
        bytes.insert(bytes.end(), tile.begin(), tile.end());
    }
    return bytes;
}

}  // namespace

// Four bit planes of 128 bytes, 32 rows of 4 bytes, leftmost pixel in the high bit; planes take
// bit 8, then 1, 2 and 4. Yellow (6) sets planes 2 and 3, and a pixel of 9 planes 0 and 1; bits
// above 15 are ignored.
std::array<uint8_t, 512> encode_tile(const tile_picture& picture) {
    static const uint8_t plane_bits[4] = {8, 1, 2, 4};
    std::array<uint8_t, 512> tile{};
    for (int plane = 0; plane < 4; ++plane)
        for (int y = 0; y < 32; ++y)
            for (int b = 0; b < 4; ++b) {
                uint8_t byte = 0;
                for (int k = 0; k < 8; ++k)
                    if (picture[static_cast<size_t>(y * 32 + b * 8 + k)] & plane_bits[plane])
                        byte |= static_cast<uint8_t>(0x80 >> k);
                // Plane, then row, then which 8-pixel group of the row.
                tile[static_cast<size_t>(plane * 128 + y * 4 + b)] = byte;
            }
    return tile;
}

// Set 0 is the main tile file; 1 uses the inner planet colours and any other value the outer, with
// seed tile_set * 100.
std::vector<tile_picture> make_demo_tiles(int tile_set) {
    std::vector<tile_picture> pictures;
    if (tile_set == 0) {
        for (int tile = 0; tile < bin_tile::count; ++tile) pictures.push_back(draw_bin_tile(tile));
    } else {
        for (int tile = 0; tile < planet_tile::count; ++tile)
            pictures.push_back(draw_planet_tile(tile, tile_set == 1 ? inner_planets : outer_planets,
                                                static_cast<uint32_t>(tile_set) * 100));
    }
    return pictures;
}

// Builds every map to return one file, so calling both this and make_demo_heap_file builds them
// twice.
std::vector<uint8_t> make_demo_map_file() {
    return build_maps().map_file;
}

std::vector<uint8_t> make_demo_heap_file() {
    return build_maps().heap_file;
}

// Builds the maps once and moves both files out; the three tile files follow the main tile set and
// the two planet sets.
std::vector<fat12_file> make_demo_files() {
    demo_maps maps = build_maps();
    return {{"MAP.DAT", std::move(maps.map_file)},
            {"HEAP.DAT", std::move(maps.heap_file)},
            {"U2TILE.BIN", encode_tiles(make_demo_tiles(0))},
            {"U2TILE.BI1", encode_tiles(make_demo_tiles(1))},
            {"U2TILE.BI2", encode_tiles(make_demo_tiles(2))}};
}

// Lays the five files into a FAT12 image of the 1232-sector layout.
std::vector<uint8_t> make_demo_image() {
    return build_fat12_image(fat12_layout::sectors_1232, make_demo_files());
}
