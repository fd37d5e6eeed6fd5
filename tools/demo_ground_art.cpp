// Tile art of the ground: terrain, water, buildings, floors, planet settlements and shores.
#include <algorithm>
#include <array>

#include "demo_tile_art.h"
#include "demo_tile_numbers.h"

namespace demo {

namespace {

// Water is one continuous texture, so that open water and the water of shore tiles meet
// without a seam: a blue field with short wave marks on an 8-pixel lattice.
uint8_t water_pixel(int x, int y, uint8_t wave) {
    // Picks the 8-pixel lattice cell and gives it one wave mark, placed by a hash of the cell so
    // the pattern never depends on drawing order. The offsets stay small (ox 0 to 2, oy 1 to 5),
    // so the mark, which spans x % 8 from ox to ox + 4 and y % 8 from oy to oy + 1, always fits
    // inside its cell. Because the position depends only on x and y within the tile, every tile
    // that calls this draws the same water.
    const int cell_x = x / 8, cell_y = y / 8;
    const int ox = static_cast<int>(hash_cell(cell_x, cell_y, 77) % 3);
    const int oy = static_cast<int>(hash_cell(cell_x, cell_y, 78) % 5) + 1;
    const int lx = x % 8 - ox, ly = y % 8 - oy;
    // The mark is an arch: three pixels on one row over two pixels, one on each side, on the row
    // below. For example, ox = 1 and oy = 2 light x % 8 = 2 to 4 on y % 8 = 2, and x % 8 = 1 and 5
    // on y % 8 = 3.
    if ((ly == 0 && lx >= 1 && lx <= 3) || (ly == 1 && (lx == 0 || lx == 4)))
        return wave;
    return blue;
}

// course is a brick's height including its mortar row. Bricks are 2 * course wide, and joints
// shift by course on every other course so they stagger. With course 4, the mortar rows are 3, 7,
// …, 31, rows 0 to 2 have joints at x = 0, 8, 16, 24, and rows 4 to 6 have them at 4, 12, 20, 28.
// Both courses in use (4 and 8) divide 32, so the pattern repeats seamlessly from tile to tile.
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

// Plank seams run every 6 rows from row 5 (5, 11, …, 29). Each band of planks above a seam gets
// one end joint, alternating between x = 22 and x = 10. The last band runs past row 31 and is
// clipped.
void draw_wood_floor(painter& d) {
    d.fill(yellow);
    for (int y = 5; y < 32; y += 6) d.rect(0, y, 31, y, red);
    for (int row = 0; row < 6; ++row)
        d.rect(row % 2 ? 10 : 22, row * 6, row % 2 ? 10 : 22, row * 6 + 4, red);
}

// The grid lines lie at 0, 8, 16 and 24 but not at 31, so the next tile's line at 0 closes the
// last row of flags and keeps the 8-pixel spacing across tiles.
void draw_stone_floor(painter& d) {
    d.fill(black);
    for (int i = 0; i < 32; i += 8) {
        d.rect(0, i, 31, i, blue);
        d.rect(i, 0, i, 31, blue);
    }
}

}  // namespace

// Every case covers all 32 x 32 pixels, by fill, full rows or a per-pixel loop, so the tile is
// opaque. The detail comes from random, so the same seed always gives the same tile. An unknown
// tile number leaves the picture as it was.
void draw_terrain(painter& d, int tile, random_source& random) {
    using namespace bin_tile;
    switch (tile) {
        case plains:
            d.fill(green);
            for (int i = 0; i < 14; ++i) {
                // x stops at 30 and y starts at 1, so the second, diagonal pixel of each tuft, at
                // (x + 1, y - 1), stays on the tile.
                const int x = random.below(31), y = random.between(1, 31);
                d.dot(x, y, black);
                d.dot(x + 1, y - 1, black);
            }
            d.speckle(random, 8, yellow);
            break;
        case grass:
            d.fill(green);
            for (int i = 0; i < 40; ++i) {
                // y starts at 1 so the tip at y - 1 stays on the tile. Every third blade is two
                // yellow pixels tall; the others get a green tip, which covers any yellow left
                // there by earlier blades.
                const int x = random.below(32), y = random.between(1, 31);
                d.dot(x, y, yellow);
                d.dot(x, y - 1, i % 3 == 0 ? yellow : green);
            }
            break;
        case scrub:
            d.fill(green);
            d.speckle(random, 6, yellow);
            for (int i = 0; i < 6; ++i) {
                // Centres 4 to 27 with radius 3 keep each bush between pixels 1 and 30. The green
                // disc of radius 2 over the black disc of radius 3 leaves a one-pixel dark rim.
                const int x = random.between(4, 27), y = random.between(4, 27);
                d.disc(x, y, 3, black);
                d.disc(x, y, 2, green);
                d.dot(x - 1, y - 1, yellow);
            }
            break;
        case forest: {
            d.fill(black);
            // Seven fixed crown positions, each jittered by up to one pixel. Crowns near the edge,
            // such as (31, 14), are clipped. Later crowns are drawn over earlier ones, so the list
            // order decides which outline shows where they overlap.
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
            // Each hill is {centre x, base row, half width}. Its top edge is a parabola that rises
            // 6 pixels at the centre and 0 at the ends. For {9, 14, 8}: x = 0 gives 14 - 64 * 6 /
            // 64 = 8, x = ±4 gives 14 - 48 * 6 / 64 = 10, and x = ±8 gives 14. A yellow highlight
            // sits below the left slope, from x = -w + 3 to -1.
            for (const auto& h : {std::array<int, 3>{9, 14, 8}, std::array<int, 3>{22, 25, 9}}) {
                for (int x = -h[2]; x <= h[2]; ++x) {
                    const int top = h[1] - (h[2] * h[2] - x * x) * 6 / (h[2] * h[2]);
                    d.dot(h[0] + x, top, black);
                    d.dot(h[0] + x, top + 1, black);
                    if (x < 0 && x > -h[2] + 2)
                        d.dot(h[0] + x, top + 2, yellow);
                }
            }
            d.speckle(random, 6, yellow);
            break;
        case mountains:
            d.fill(green);
            // The apex is at (21, 4), widening to 11 pixels each side at row 27. The left face is
            // white and the right face cyan. The second, nearer peak is drawn over the first.
            d.peak(21, 4, 11, 27, white, cyan);
            d.peak(10, 9, 10, 29, white, cyan);
            // The scan stays within x 1 to 30 and y 4 to 29 because at() has no bounds check, and
            // x ± 1 and y - 1 must stay on the tile. Black pixels set earlier in the scan are
            // still not green, so they do not change the later tests.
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
                // Centres 5 to 26 keep the 4 x 2 pools fully on the tile.
                const int x = random.between(5, 26), y = random.between(5, 26);
                d.ellipse(x, y, 4, 2, blue);
                d.dot(x - 1, y - 1, cyan);
            }
            for (int i = 0; i < 8; ++i) {
                // Each reed is a 4-pixel vertical stroke from y up to y - 3; y starts at 3 so the
                // top stays on the tile.
                const int x = random.below(32), y = random.between(3, 31);
                d.line(x, y, x, y - 3, black);
            }
            break;
        case desert:
            d.fill(yellow);
            d.speckle(random, 16, red);
            for (int i = 0; i < 4; ++i) {
                // x is at most 22, so the 8-pixel ripple ends by x = 29. Pixels k = 2 to 5 are
                // raised one row, which gives a low hump.
                const int x = random.between(2, 22), y = random.between(4, 28);
                for (int k = 0; k < 8; ++k) d.dot(x + k, y - (k > 1 && k < 6 ? 1 : 0), red);
            }
            break;
        case badlands:
            d.fill(red);
            d.speckle(random, 14, yellow);
            for (int i = 0; i < 3; ++i) {
                // Each crack is a 12-step walk straight down that drifts by -1, 0 or +1 sideways.
                // Steps that leave the tile are clipped.
                int x = random.below(32), y = random.below(32);
                for (int k = 0; k < 12; ++k) {
                    d.dot(x, y, black);
                    x += random.between(-1, 1);
                    y += 1;
                }
            }
            break;
        case farmland:
            // Alternates 4-row bands, yellow where y / 4 is even and green where it is odd. Every
            // row is drawn, so no fill is needed.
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
            // Water and deep water share the same texture and differ only in the mark colour: cyan
            // or black. The shore overlay also uses cyan marks, so plain water and shore water
            // join seamlessly.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    d.dot(x, y, water_pixel(x, y, tile == water ? cyan : black));
            break;
        default:
            break;
    }
}

// Has no terrain base of its own, so it always looks the same whatever ground the tile set uses.
void draw_street(painter& d, random_source& random) {
    d.fill(yellow);
    d.speckle(random, 12, red);
    d.speckle(random, 6, black);
}

// Several cases paint over another drawing (water, plains, grass, a floor or the street) and pass
// on the same random, so the background detail is drawn first and uses up the start of the
// sequence.
void draw_structure(painter& d, int tile, random_source& random) {
    using namespace bin_tile;
    switch (tile) {
        case bridge:
            draw_terrain(d, water, random);
            // A yellow deck from x 4 to 27 over the water, with red seams every 4 rows from row 3.
            // The red rails at 3 to 5 and 26 to 28 overlap the deck's edges.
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
            // Adds a cyan line on row 6 of each 8-row course (6, 14, 22, 30), just above the
            // mortar rows 7, 15, 23 and 31.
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
            // The black frame and red leaf run to the bottom row so the door meets the tile below.
            // The leaf is inset by 2 pixels, with yellow boards at x = 11, 15 and 19 and a knob at
            // (20, 18).
            d.rect(6, 2, 25, 31, black);
            d.rect(8, 4, 23, 31, red);
            for (int x = 11; x < 23; x += 4) d.rect(x, 4, x, 31, yellow);
            d.disc(20, 18, 1, yellow);
            break;
        case counter:
            draw_wood_floor(d);
            // A black band over rows 10 to 22 leaves a one-row edge above the yellow top (11 to
            // 18) and below the red front (19 to 21).
            d.rect(0, 10, 31, 22, black);
            d.rect(0, 11, 31, 18, yellow);
            d.rect(0, 19, 31, 21, red);
            break;
        case window_wall:
            draw_bricks(d, red, black, 4);
            // A black frame around cyan glass, split into four panes by a two-pixel mullion (x 15
            // to 16) and transom (rows 14 to 15).
            d.rect(8, 7, 23, 22, black);
            d.rect(10, 9, 21, 20, cyan);
            d.rect(15, 9, 16, 20, black);
            d.rect(10, 14, 21, 15, black);
            break;
        case town:
            draw_terrain(d, plains, random);
            // Each house is {centre x, row of the roof base}. For {8, 12}: walls x 3 to 13 on rows
            // 11 to 18 with a white inside, a roof from apex (8, 6) widening to ±6 at row 12 over
            // the top wall rows, and a door at x 7 to 9 on rows 15 to 17.
            for (const auto& h : {std::array<int, 2>{8, 12}, std::array<int, 2>{22, 10},
                                  std::array<int, 2>{15, 24}}) {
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
            // Two-pixel white merlons every 4 pixels from x = 4, on rows 11 to 12 above the keep's
            // black top edge. The towers drawn next cover the merlons at the ends.
            for (int x = 4; x < 28; x += 4) d.rect(x, 11, x + 1, 12, white);
            d.rect(2, 6, 9, 29, black);
            d.rect(22, 6, 29, 29, black);
            d.rect(3, 7, 8, 28, white);
            d.rect(23, 7, 28, 28, white);
            d.rect(12, 19, 19, 29, black);
            d.line(15, 1, 15, 12, black);
            d.rect(16, 1, 21, 4, red);
            break;
        case cave:
            draw_terrain(d, plains, random);
            // The yellow mound is cut flat by the green at rows 26 to 31. The black opening is
            // then cut again at row 27, so the opening gets a flat floor.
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
            // The roof apex is at (15, 0) and widens to 8 pixels each side at row 9, red on the
            // left and magenta on the right. It overlaps the top of the body, which starts at row
            // 9.
            d.peak(15, 0, 8, 9, red, magenta);
            d.rect(14, 14, 17, 18, black);
            d.rect(13, 24, 18, 29, black);
            break;
        case throne:
            draw_stone_floor(d);
            // A black outline, a yellow frame, a red back at rows 6 to 20, a black seat edge at
            // rows 21 to 23 and a cyan jewel at the top centre.
            d.rect(7, 2, 24, 29, black);
            d.rect(8, 3, 23, 28, yellow);
            d.rect(11, 6, 20, 20, red);
            d.rect(8, 21, 23, 23, black);
            d.disc(16, 4, 1, cyan);
            break;
        case bed:
            draw_wood_floor(d);
            // A white pillow on rows 3 to 9, a black seam on row 10 and a red blanket on rows 11
            // to 28, all inside the black outline.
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
            // Discs drawn largest first leave rings: a black rim (radius 13), a white basin
            // (radius 12), blue water (radius 9) and a white spout (radius 2).
            d.disc(16, 16, 13, black);
            d.disc(16, 16, 12, white);
            d.disc(16, 16, 9, blue);
            d.disc(16, 16, 2, white);
            // The offsets (k % 3 - 1) * 5 and (k / 3 - 1) * 5 walk a 3 x 3 grid with 5-pixel
            // spacing, minus its last point. For example, k = 0 gives (11, 11), k = 4 gives the
            // centre (16, 16) on the spout, and k = 7 gives (16, 21).
            for (int k = 0; k < 8; ++k) d.dot(16 + (k % 3 - 1) * 5, 16 + (k / 3 - 1) * 5, cyan);
            break;
        case tree:
            draw_terrain(d, grass, random);
            // The trunk's top row (20) has no black edge; the crown drawn next covers it.
            d.rect(14, 20, 17, 30, black);
            d.rect(15, 20, 16, 29, red);
            d.disc(16, 12, 11, black);
            d.disc(16, 12, 10, green);
            for (int i = 0; i < 8; ++i) d.dot(random.between(9, 20), random.between(5, 16), yellow);
            break;
        default:
            break;
    }
}

// Nested ellipses drawn from largest to smallest leave concentric rings: black, white, cyan, blue,
// magenta and a white core. The vertical radius of 15 reaches rows 1 to 31.
void draw_time_door(painter& d, random_source& random) {
    draw_terrain(d, bin_tile::plains, random);
    d.ellipse(16, 16, 12, 15, black);
    d.ellipse(16, 16, 11, 14, white);
    d.ellipse(16, 16, 9, 12, cyan);
    d.ellipse(16, 16, 7, 10, blue);
    d.ellipse(16, 16, 5, 7, magenta);
    d.ellipse(16, 16, 2, 4, white);
}

void draw_planet_site(painter& d, int tile) {
    // Takes no random_source: the 12 blue stars come from hash_cell of (index, tile), so each site
    // has its own fixed star field. Two stars may land on the same pixel.
    d.fill(black);
    for (int i = 0; i < 12; ++i)
        d.dot(static_cast<int>(hash_cell(i, tile, 5) % 32),
              static_cast<int>(hash_cell(i, tile, 6) % 32), blue);
    switch (tile) {
        case bin_tile::colony:
            // Rows 23 and below are repainted black, which cuts the white-rimmed cyan dome to its
            // upper half. The dome then sits on a white base strip, with yellow windows at x = 8,
            // 14 and 20.
            d.ellipse(16, 22, 13, 11, white);
            d.ellipse(16, 22, 11, 9, cyan);
            d.rect(0, 23, 31, 31, black);
            d.rect(3, 23, 28, 26, white);
            for (int x = 8; x < 26; x += 6) d.rect(x, 15, x + 2, 18, yellow);
            break;
        case bin_tile::beacon:
            // A white mast (x 14 to 17) rising from a white and cyan base at rows 20 to 29, topped
            // by a red lamp with a yellow centre at (15, 5).
            d.rect(14, 6, 17, 28, white);
            d.peak(15, 20, 9, 29, white, cyan);
            d.disc(15, 5, 3, red);
            d.disc(15, 5, 1, yellow);
            break;
        case bin_tile::mine:
            // A black entrance framed by a yellow lintel on row 17 and posts at x = 11 and x = 20,
            // cut into a magenta and red mountain.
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
    // For each pixel, depth is the distance to the nearest water side minus the reach of the water
    // at that point. Taking the minimum over the sides joins two or more water sides into one
    // shape. If water_sides is 0, depth stays 99 and the whole tile is clear.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // distance from each water side, less that side's reach: below 0 is water
            int depth = 99;
            // North and south use reach[x], east and west use reach[y]. reach[0] and reach[31] are
            // both 7, so the waterline continues into the neighbouring shore cell along the same
            // side.
            if (water_sides & 1)
                depth = std::min(depth, y - reach[x]);
            if (water_sides & 2)
                depth = std::min(depth, 31 - x - reach[y]);
            if (water_sides & 4)
                depth = std::min(depth, 31 - y - reach[x]);
            if (water_sides & 8)
                depth = std::min(depth, x - reach[y]);
            // Example, north only, x = 0 (reach 7): rows 0 to 5 (depth -7 to -2) are water, row 6
            // is surf, rows 7 and 8 are beach, and rows 9 and below are clear.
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

}  // namespace demo
