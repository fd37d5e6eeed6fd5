// Tile art of the figures: people, creatures and props on a see-through background.
#include <cstdlib>

#include "demo_tile_art.h"

namespace demo {

namespace {

enum class headgear { none, helmet, hood, hat, crown, horns, long_hair };
enum class held { none, sword, spear, staff, shield_sword, bag, bow };

struct person_look {
    uint8_t skin, body, legs, hat_colour;
    headgear hat;
    held item;
    bool robe;
    // The code only tests this for zero, so any nonzero value draws the smaller child figure.
    int size;  // 0 adult, 1 child
};

// Paints a person by overdrawing in a fixed order: clear fill, legs or robe, torso, arms, hands,
// head, eyes, headgear, held item, then outline. Later shapes cover earlier ones, so headgear sits
// over the head and items over the right arm. Adult: top 2, head_r 4, head_y 7, body_top 12,
// body_bottom 21. Child: top 8, head_r 3, head_y 12, body_top 16, body_bottom 23.
void draw_person_look(painter& d, const person_look& look) {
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
    // Sleeves run eight rows down from just below the shoulder, and the two rows under each sleeve
    // are the skin-coloured hands.
    d.rect(7, body_top + 1, 9, body_top + 8, look.body);
    d.rect(22, body_top + 1, 24, body_top + 8, look.body);
    d.rect(7, body_top + 9, 9, body_top + 10, look.skin);
    d.rect(22, body_top + 9, 24, body_top + 10, look.skin);
    d.disc(16, head_y, head_r, look.skin);
    // Eyes sit two columns either side of the head centre, on the head's middle row.
    d.dot(14, head_y, black);
    d.dot(18, head_y, black);
    switch (look.hat) {
        case headgear::helmet:
            // The helmet covers the head from top down to just above the eyes, and the nose guard
            // at columns 15 to 17 passes between the eyes at 14 and 18.
            d.rect(11, top, 21, head_y - 1, look.hat_colour);
            d.rect(15, head_y - 1, 17, head_y + 1, look.hat_colour);
            break;
        case headgear::hood:
            d.rect(11, top, 21, head_y - 2, look.hat_colour);
            // The hood's side strips reach the chin row, head_y + head_r (11 for an adult).
            d.rect(11, top, 12, head_y + head_r, look.hat_colour);
            d.rect(20, top, 21, head_y + head_r, look.hat_colour);
            break;
        case headgear::hat:
            // The brim is a single row at head_y - 2; the crown of the hat starts one row above
            // top, so an adult hat spans rows 1 to 4.
            d.rect(9, head_y - 2, 23, head_y - 2, look.hat_colour);
            d.rect(12, top - 1, 20, head_y - 3, look.hat_colour);
            break;
        case headgear::crown:
            d.rect(12, top, 20, top + 2, look.hat_colour);
            // Three points at columns 12, 16 and 20 stand one row above the band, with a red jewel
            // in its middle row.
            for (int x = 12; x <= 20; x += 4) d.dot(x, top - 1, look.hat_colour);
            d.dot(16, top + 1, red);
            break;
        case headgear::horns:
            // Each horn runs outward and upward from top + 2 to top - 2, ending on row 0 for an
            // adult.
            d.line(12, top + 2, 10, top - 2, look.hat_colour);
            d.line(20, top + 2, 22, top - 2, look.hat_colour);
            break;
        case headgear::long_hair:
            d.rect(11, top, 21, head_y - 2, look.hat_colour);
            // Unlike the hood, the side strips hang past the chin to body_top + 4, over the
            // shoulders.
            d.rect(11, top, 12, body_top + 4, look.hat_colour);
            d.rect(20, top, 21, body_top + 4, look.hat_colour);
            break;
        case headgear::none:
            break;
    }
    switch (look.item) {
        case held::sword:
        case held::shield_sword:
            // The blade is column 26 from body_top - 6 to body_top + 8 (rows 6 to 20 for an
            // adult), crossed by the guard one row above its tip.
            d.rect(26, body_top - 6, 26, body_top + 8, white);
            d.rect(24, body_top + 7, 28, body_top + 7, yellow);
            if (look.item == held::shield_sword) {
                // shield_sword falls through the sword case and adds a white shield on the left
                // with a red cross.
                d.ellipse(6, body_top + 6, 4, 5, white);
                d.rect(6, body_top + 2, 6, body_top + 10, red);
                d.rect(3, body_top + 5, 9, body_top + 5, red);
            }
            break;
        case held::spear:
            // The spear shaft spans nearly the full tile height, and its white head is drawn at
            // row 0.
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
            // Integer division bends the bow to the right: y = 0 gives column 29, y = ±5 gives 28
            // (56 / 30), and y = ±9 gives 27. The straight string on column 27 covers the same 19
            // rows, centred on body_top + 6.
            for (int y = -9; y <= 9; ++y) d.dot(27 + (81 - y * y) / 30, body_top + 6 + y, red);
            d.rect(27, body_top - 3, 27, body_top + 15, white);
            break;
        case held::none:
            break;
    }
    // The outline comes last so it traces every shape drawn above.
    d.outline();
}

// Fields run skin, body, legs, hat_colour, hat, item, robe, size; draw_person reads this table by
// index, so callers keep the index within 0 to 15.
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

enum class creature { beast, blob, winged, serpent, ghost, skeleton, spider, robot, humanoid };

// main colours the body; detail colours eyes, mouths and inner parts, and for humanoid it is also
// the clothing and horns.
struct creature_look {
    creature kind;
    uint8_t main, detail;
};

// Each kind is drawn from fixed coordinates, and only the two colours vary between table entries.
void draw_creature_look(painter& d, const creature_look& look) {
    d.fill(clear);
    const uint8_t c = look.main, e = look.detail;
    switch (look.kind) {
        // Body, head with snout to the right, one eye, an ear peak, four legs at columns 8, 12, 18
        // and 22, and a tail slanting up to the left.
        case creature::beast:  // four-legged animal in profile
            d.ellipse(15, 18, 10, 6, c);
            d.disc(25, 11, 4, c);
            d.rect(27, 12, 30, 14, c);
            d.dot(26, 10, e);
            d.peak(24, 4, 2, 7, c, c);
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
            // Each wing is 13 vertical strips that widen outward from the body: the top is 8 + k /
            // 2, and the bottom is 16 + k / 3, raised by 2 when k % 3 == 2, giving a jagged lower
            // edge. For example, k = 4 spans rows 10 to 17 and k = 5 spans rows 10 to 15.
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
                // A triangle wave of x / 2 with period 8 steps 0,1,2,3,4,3,2,1, doubled, so the
                // body's centre moves between rows 20 and 28. For x = 10: x / 2 = 5, giving 4 - 1
                // = 3, so y = 26; each column is five rows tall.
                const int y = 20 + ((x / 2) % 8 < 4 ? (x / 2) % 4 : 4 - (x / 2) % 4) * 2;
                d.rect(x, y - 2, x, y + 2, c);
            }
            // The head rises on a neck at the right end, with a red tongue past the snout.
            d.ellipse(26, 10, 4, 3, c);
            d.rect(25, 12, 27, 22, c);
            d.dot(27, 9, e);
            d.line(30, 11, 31, 13, red);
            break;
        case creature::ghost:
            d.ellipse(16, 13, 9, 10, c);
            d.rect(7, 13, 25, 26, c);
            // The hem alternates between rows 27 and 28 every three columns, giving a wavy lower
            // edge.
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
            // Ribs are single rows at 12, 14, 16 and 18 across the two-column spine; a separate
            // white bar stands at column 25.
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
            // Four legs per side leave the body edge and fan out to rows 10, 15, 20 and 25 at
            // columns 2 and 30.
            for (int k = 0; k < 4; ++k) {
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
            // A humanoid is a horned, spear-carrying person with black legs. Returning here skips
            // the second outline, since draw_person_look already fills and outlines.
            draw_person_look(d, {c, e, black, e, headgear::horns, held::spear, false, 0});
            return;
    }
    d.outline();
}

// draw_creature reads this table by index, so callers keep the index within 0 to 31.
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

}  // namespace

// Looks up one of the 16 fixed person looks; the index is not checked here.
void draw_person(painter& d, int index) {
    draw_person_look(d, person_looks[index]);
}

// Looks up one of the 32 fixed creature looks; the index is not checked here.
void draw_creature(painter& d, int index) {
    draw_creature_look(d, creature_looks[index]);
}

// Small things that stand on any floor: barrels, crates, pots, plants, signs.
void draw_prop(painter& d, int index) {
    // index % 5 picks the shape and index / 5 % 5 picks its colour, so indices 0 to 24 give 25
    // distinct props and index 25 repeats index 0. For index 7: shape 2 (pot), colour entry 1
    // (red).
    d.fill(clear);
    const uint8_t colours[5] = {yellow, red, cyan, magenta, white};
    const uint8_t c = colours[index / 5 % 5];
    switch (index % 5) {
        case 0:  // barrel
            d.ellipse(16, 18, 9, 11, c);
            // Three black hoops cross the barrel at rows 10, 18 and 26.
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
            // The plant pot is always red and the stems always green; only the five blossoms take
            // the chosen colour. They end at columns 8, 12, 16, 20 and 24 on rows 14, 11, 8, 11
            // and 14.
            d.rect(12, 22, 20, 29, red);
            for (int k = -2; k <= 2; ++k) d.line(16, 22, 16 + k * 4, 8 + std::abs(k) * 3, green);
            for (int k = -2; k <= 2; ++k) d.disc(16 + k * 4, 8 + std::abs(k) * 3, 2, c);
            break;
        case 4:  // sign
            // The post is drawn first so the board covers its top rows, and three black rows on
            // the board stand for writing.
            d.rect(15, 14, 17, 30, red);
            d.rect(5, 4, 27, 15, c);
            for (int y : {7, 10, 13}) d.rect(8, y, 24, y, black);
            break;
    }
    d.outline();
}

}  // namespace demo
