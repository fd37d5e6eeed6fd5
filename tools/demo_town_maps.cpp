// The demo towns and castles: countryside, walls, streets, houses and the people in them.
#include <vector>

#include "demo_map_grid.h"
#include "demo_map_layout.h"
#include "demo_tile_numbers.h"

namespace demo {

namespace {

// Village gets no wall, walled and port get brick walls, port also gets sea on the east side and a
// pier, and castle gets a moat, stone walls, a keep, corner towers and a single south gate.
enum class town_kind { village, walled, port, castle };

// One plan per stored map. The seed feeds the countryside noise, the coast noise and the
// random_source, so every random choice in build_town depends on it.
struct town_plan {
    int slot;
    town_kind kind;
    uint32_t seed;
    bool monsters;  // the people are monsters: an enemy stronghold
};

// Corners are inclusive, so a box from x0 to x1 covers x1 - x0 + 1 columns.
struct box {
    int x0, y0, x1, y1;
};

// Inclusive boxes count as overlapping when they come within gap cells of each other. With gap 2
// and a.x0 = 10, a box ending at x 8 overlaps, and one ending at x 7 does not, so at least two
// clear cells must lie between them.
bool overlaps(const box& a, const box& b, int gap) {
    return a.x0 - gap <= b.x1 && b.x0 - gap <= a.x1 && a.y0 - gap <= b.y1 && b.y0 - gap <= a.y1;
}

// Fills every cell of the box, putting edge on the border and inner inside. Passing the same tile
// for both fills the box solid.
void frame(grid& g, const box& b, uint8_t edge, uint8_t inner) {
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
            at(g, x, y) = (x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1) ? edge : inner;
}

// Each later step overwrites cells laid by earlier ones, so the order matters. The streets cut
// through the wall cells, the gate step then reopens those cells or closes them again on a castle,
// and houses, trees and people are placed only after the street boxes are fixed.
void build_town(const town_plan& plan, grid& g, npc_table& npcs) {
    using namespace bin_tile;
    random_source random(plan.seed);
    const bool castle_map = plan.kind == town_kind::castle;
    // Countryside.
    for (int y = 0; y < map_rows; ++y)
        for (int x = 0; x < map_columns; ++x) {
            const int n = fractal_noise(x, y, 16, plan.seed);
            // Highest noise gives forest, then scrub, the lowest gives grass, and the band from 90
            // to 150 gives plains. For example, n = 160 gives scrub.
            at(g, x, y) = n > 170 ? forest : n > 150 ? scrub : n < 90 ? grass : plains;
        }
    if (plan.kind == town_kind::port)  // the sea along the east side, with a wavy coast
        for (int y = 0; y < map_rows; ++y)
            for (int x = 49 + value_noise(0, y, 8, plan.seed) / 64; x < map_columns; ++x)
                at(g, x, y) = water;

    // Castles use a fixed margin of 9, so the outer moat ring at margin - 4 still lies on the map.
    const int margin = castle_map ? 9 : 7 + random.below(3);
    // Ports end their east wall near column 44, which leaves land for the pier between the wall
    // and the sea.
    const box walls{margin, margin + random.below(3),
                    (plan.kind == town_kind::port ? 44 : 56) - random.below(3),
                    map_rows - 1 - margin - random.below(3)};
    // Each street is two cells wide, covering mid and mid + 1.
    const int mid_x = (walls.x0 + walls.x1) / 2, mid_y = (walls.y0 + walls.y1) / 2;
    if (castle_map) {  // a moat two cells outside the walls
        // The solid water box at distance 4 covers this frame completely, and the grass fill that
        // follows turns distances 0 to 2 back to land. That leaves a water band at distances 3 and
        // 4 from the walls.
        frame(g, {walls.x0 - 3, walls.y0 - 3, walls.x1 + 3, walls.y1 + 3}, water, plains);
        frame(g, {walls.x0 - 4, walls.y0 - 4, walls.x1 + 4, walls.y1 + 4}, water, water);
        for (int y = walls.y0 - 2; y <= walls.y1 + 2; ++y)
            for (int x = walls.x0 - 2; x <= walls.x1 + 2; ++x) at(g, x, y) = grass;
    }
    // A village has no wall, only a field of plains where the walls would be.
    if (plan.kind != town_kind::village)
        frame(g, walls, castle_map ? stone_wall : brick_wall, grass);
    else
        for (int y = walls.y0; y <= walls.y1; ++y)
            for (int x = walls.x0; x <= walls.x1; ++x) at(g, x, y) = plains;

    // Streets from gate to gate through the middle; gates in the walls.
    for (int x = walls.x0; x <= walls.x1; ++x) at(g, x, mid_y) = at(g, x, mid_y + 1) = street;
    // The streets run from wall to wall and overwrite the wall cells they cross.
    for (int y = walls.y0; y <= walls.y1; ++y) at(g, mid_x, y) = at(g, mid_x + 1, y) = street;
    if (castle_map)
        for (int y = walls.y1 + 1; y <= walls.y1 + 4; ++y) {
            // Rows walls.y1 + 3 and + 4 are the moat rings, so only those rows become bridge. The
            // two rows before them cross the grass band.
            at(g, mid_x, y) = at(g, mid_x + 1, y) = y >= walls.y1 + 3 ? bridge : street;
        }
    for (int y = walls.y1 + 5; castle_map && y < map_rows; ++y)
        at(g, mid_x, y) = at(g, mid_x + 1, y) = street;
    // The fountain takes one cell of the crossing.
    at(g, mid_x, mid_y) = fountain;
    if (plan.kind == town_kind::port)  // a pier into the harbour
        for (int x = walls.x1 + 1; x < 58; ++x)
            at(g, x, mid_y) = at(g, x, mid_y + 1) = x > 48 ? bridge : street;

    // Buildings, or the keep of a castle.
    std::vector<box> houses;
    // Each entry is the cell where a shopkeeper stands, which is one row behind the counter.
    std::vector<cell> counters;
    // Each street box reaches one cell past the two-wide street. Because houses may not touch
    // these boxes, a row or column stays clear beside each street.
    const box street_x{walls.x0, mid_y - 1, walls.x1, mid_y + 2},
        street_y{mid_x - 1, walls.y0, mid_x + 2, walls.y1};
    if (castle_map) {
        // The keep is 20 cells wide, centred on the north-south street, and sits above the
        // east-west street. Its door is in the bottom wall, a street runs up through it, and the
        // throne sits two rows inside the top wall.
        const box keep{mid_x - 9, walls.y0 + 3, mid_x + 10, mid_y - 3};
        frame(g, keep, stone_wall, stone_floor);
        at(g, mid_x, keep.y1) = at(g, mid_x + 1, keep.y1) = door;
        for (int y = keep.y0 + 1; y < keep.y1; ++y) at(g, mid_x, y) = at(g, mid_x + 1, y) = street;
        at(g, mid_x, keep.y0 + 2) = throne;
        // Adding the keep to houses keeps later houses two cells away from it. It also makes the
        // first castle house odd-numbered, so that house gets a bed rather than a counter.
        houses.push_back(keep);
        // Three-by-three towers are drawn over the four wall corners.
        for (const cell corner : {cell{walls.x0, walls.y0}, cell{walls.x1 - 2, walls.y0},
                                  cell{walls.x0, walls.y1 - 2}, cell{walls.x1 - 2, walls.y1 - 2}})
            frame(g, {corner.x, corner.y, corner.x + 2, corner.y + 2}, stone_wall, stone_floor);
    }
    // The loop stops after 400 tries or at 9 boxes. Because the keep counts as one box, a castle
    // gets at most 8 houses.
    for (int tries = 0; tries < 400 && houses.size() < 9; ++tries) {
        const int w = random.between(6, 10), h = random.between(5, 8);
        const box b{random.between(walls.x0 + 2, walls.x1 - 2 - w),
                    random.between(walls.y0 + 2, walls.y1 - 2 - h), 0, 0};
        const box house{b.x0, b.y0, b.x0 + w, b.y0 + h};
        // Rejects houses that lie within one cell of the west or north wall.
        if (house.x0 <= walls.x0 + 1 || house.y0 <= walls.y0 + 1)
            continue;
        if (overlaps(house, street_x, 0) || overlaps(house, street_y, 0))
            continue;
        // Keeps castle houses at least four cells in from the east and west walls, which keeps
        // them clear of the corner towers.
        if (castle_map && (house.x0 <= walls.x0 + 3 || house.x1 >= walls.x1 - 3))
            continue;
        bool free = true;
        // Houses keep at least two cells from each other and from the keep.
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
        // Houses alternate between shop and home. A shop's counter runs two rows in from the back
        // wall, and its keeper stands in the row between the counter and the back wall.
        if (houses.size() % 2 == 0) {
            for (int x = house.x0 + 2; x <= house.x1 - 2; ++x) at(g, x, counter_y) = counter;
            counters.push_back({house.x0 + 3, faces_down ? counter_y - 1 : counter_y + 1});
        } else {
            // A home gets a bed and a chest in the two back corners.
            at(g, house.x0 + 1, faces_down ? house.y0 + 1 : house.y1 - 1) = bed;
            at(g, house.x1 - 1, faces_down ? house.y0 + 1 : house.y1 - 1) = chest;
        }
        houses.push_back(house);
    }
    // Trees in the open ground inside the walls.
    for (int i = 0; i < 14; ++i) {
        const int x = random.between(walls.x0 + 1, walls.x1 - 1),
                  y = random.between(walls.y0 + 1, walls.y1 - 1);
        // Trees go only on grass or plains, so they never block streets or land inside houses.
        // Draws that hit any other tile are dropped, so there are at most 14 trees.
        if (at(g, x, y) == grass || at(g, x, y) == plains)
            at(g, x, y) = tree;
    }
    // Gates: openings in the wall where the streets leave the town; a castle has only the
    // one that its bridge leads to.
    if (plan.kind != town_kind::village) {
        for (const cell c :
             {cell{mid_x, walls.y1}, cell{mid_x + 1, walls.y1}, cell{mid_x, walls.y0},
              cell{mid_x + 1, walls.y0}, cell{walls.x0, mid_y}, cell{walls.x0, mid_y + 1},
              cell{walls.x1, mid_y}, cell{walls.x1, mid_y + 1}}) {
            // All eight cells become street in walled and port towns. On a castle, every cell
            // except the two on the south wall becomes stone_wall again, which closes the openings
            // the streets cut.
            const bool walled_up = castle_map && c.y != walls.y1;
            at(g, c.x, c.y) = walled_up ? stone_wall : street;
        }
    }
    // This runs after every water cell has been placed.
    add_shores(g);

    // People: guards at the gates, keepers behind the counters, folk about the streets.
    const int guard = plan.monsters ? first_monster : first_person;
    const auto person = [&](random_source& r) {
        if (plan.monsters)
            return first_monster + r.below(9);
        const int pick = first_person + 2 + r.below(14);
        // A pick that lands on time_door is swapped for townsman.
        return pick == time_door ? townsman : pick;
    };
    // count is the next free slot in npcs, and it is threaded through every put_npc call and into
    // scatter_npcs.
    int count = 0;
    if (plan.kind != town_kind::village)
        for (const cell c : {cell{mid_x - 1, walls.y1 - 1}, cell{mid_x + 2, walls.y1 - 1},
                             cell{walls.x0 + 1, mid_y - 1}, cell{walls.x1 - 1, mid_y + 2}}) {
            put_npc(npcs, count, c.x, c.y, guard + count % 2);
            ++count;
        }
    if (castle_map) {
        // The ruler stands one row below the throne, which is at walls.y0 + 5, with a guard on
        // either side on the keep floor.
        put_npc(npcs, count++, mid_x, walls.y0 + 6, plan.monsters ? daemon : king);
        put_npc(npcs, count++, mid_x - 2, walls.y0 + 6, guard);
        put_npc(npcs, count++, mid_x + 3, walls.y0 + 6, guard);
    }
    for (const cell& c : counters)
        put_npc(npcs, count++, c.x, c.y, plan.monsters ? dragon : merchant);
    scatter_npcs(
        npcs, count, 18, random,
        [&](int x, int y) {
            // Only cells strictly inside the walls, on street, open ground or floor, are accepted.
            const int t = at(g, x, y);
            return x > walls.x0 && x < walls.x1 && y > walls.y0 && y < walls.y1 &&
                   (t == street || t == grass || t == plains || t == wood_floor ||
                    t == stone_floor);
        },
        person);
}

// Slots 0 to 16, one plan each. Slot 13 is the only plan with monsters.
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

}  // namespace

// Each plan is built into a fresh zero-initialised grid and NPC table, then stored under its slot.
void lay_out_towns(demo_maps* maps) {
    for (const town_plan& plan : town_plans) {
        grid g{};
        npc_table npcs{};
        build_town(plan, g, npcs);
        store_map(maps, plan.slot, g, npcs);
    }
}

}  // namespace demo
