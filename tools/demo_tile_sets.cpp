// The three demo tile files: which drawing makes each tile number, and the planet ground.
#include "demo_content.h"
#include "demo_tile_art.h"
#include "demo_tile_numbers.h"

namespace demo {

namespace {

// A tile of "U2TILE.BIN", each drawn from its own seed so that tiles do not depend on each other.
tile_picture draw_bin_tile(int tile) {
    tile_picture picture{};
    painter d{picture};
    // The seed depends only on the tile number, so changing one tile's drawing does not change the
    // detail of any other tile.
    random_source random(static_cast<uint32_t>(tile) + 1000);
    using namespace bin_tile;
    if (tile < bridge)
        draw_terrain(d, tile, random);
    else if (tile < first_person)
        draw_structure(d, tile, random);
    else if (tile == time_door)
        draw_time_door(d, random);
    else if (tile < first_monster)
        draw_person(d, tile - first_person);
    else if (tile < first_prop)
        draw_creature(d, tile - first_monster);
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

// The colours of one climate of the planet tiles.
struct planet_colours {
    // ground and field are the two fills (field is used only by dark_plain). accent, dark and
    // bright draw detail, and glow lights the fissures and the pool.
    uint8_t ground, accent, dark, bright, glow, field;
};
const planet_colours inner_planets{red, yellow, black, white, yellow, black};     // hot rock
const planet_colours outer_planets{cyan, white, black, magenta, magenta, white};  // frozen

tile_picture draw_planet_tile(int tile, const planet_colours& k, uint32_t seed) {
    tile_picture picture{};
    painter d{picture};
    // The caller passes tile_set * 100 as seed, so the two climates get different random detail
    // for the same role.
    random_source random(seed + static_cast<uint32_t>(tile));
    using namespace planet_tile;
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
                // x is at most 24, so each 6-pixel ridge ends by x = 30.
                const int x = random.between(0, 24), y = random.between(2, 30);
                d.line(x, y, x + 6, y - 2, k.accent);
                d.line(x, y + 1, x + 6, y - 1, k.dark);
            }
            break;
        case craters:
            for (int i = 0; i < 3; ++i) {
                const int x = random.between(7, 24), y = random.between(7, 24),
                          r = random.between(3, 6);
                // The dark bowl is shifted one pixel down and right, so the accent rim shows only
                // on the upper left.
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
            // Ridges on rows 4, 11, 18 and 25 drop one row every other 4 pixels, which draws a
            // zigzag.
            for (int y = 4; y < 32; y += 7)
                for (int x = 0; x < 32; ++x) d.dot(x, y + (x / 4) % 2, k.accent);
            break;
        case fissures:
            for (int i = 0; i < 3; ++i) {
                // Each fissure runs from the top row to the bottom, drifting by -1, 0 or +1 a row.
                // Its glow edge lies to the right of the dark line, and steps that leave the tile
                // are clipped.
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
                // Thin spikes, 8 rows tall with a half width of 2, rising from bases at rows 10 to
                // 30.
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
            // The specks take the ground colour, or dark if ground and field match, so they show
            // against the field. With the inner colours, red specks fall on black.
            d.speckle(random, 16, k.ground == k.field ? k.dark : k.ground);
            break;
        case mesa:
            d.rect(3, 6, 28, 18, k.accent);
            d.rect(3, 19, 28, 25, k.dark);
            d.speckle(random, 6, k.ground);
            break;
        case pool:
            // A dark rim around the glowing pool, with a bright highlight set off-centre to the
            // upper left.
            d.ellipse(16, 16, 13, 9, k.dark);
            d.ellipse(16, 16, 11, 7, k.glow);
            d.ellipse(13, 14, 4, 2, k.bright);
            break;
        default:
            break;
    }
    return picture;
}

}  // namespace

}  // namespace demo

std::vector<tile_picture> make_demo_tiles(int tile_set) {
    using namespace demo;
    std::vector<tile_picture> pictures;
    // Tile set 0 gives all bin_tile::count pictures in tile-number order. Any other value gives
    // the planet ground roles: tile set 1 uses the inner colours and every other value the outer
    // ones.
    if (tile_set == 0) {
        for (int tile = 0; tile < bin_tile::count; ++tile) pictures.push_back(draw_bin_tile(tile));
    } else {
        for (int tile = 0; tile < planet_tile::count; ++tile)
            pictures.push_back(draw_planet_tile(tile, tile_set == 1 ? inner_planets : outer_planets,
                                                static_cast<uint32_t>(tile_set) * 100));
    }
    return pictures;
}
