// Drawing on one demo tile picture: the colour names, dots, shapes, speckles and outlines.
#pragma once

#include <cstdint>

#include "demo_content.h"
#include "demo_random.h"

namespace demo {

// Colour indices of the 16-colour palette; adding 8 makes a pixel see-through in an overlay.
constexpr uint8_t black = 0, blue = 1, red = 2, magenta = 3, green = 4, cyan = 5, yellow = 6,
                  white = 7, clear = demo_clear;

// Draws on the picture it refers to; pixels outside the tile are left out.
struct painter {
    tile_picture& p;

    void dot(int x, int y, uint8_t c);
    uint8_t at(int x, int y) const;
    void fill(uint8_t c);
    void rect(int x0, int y0, int x1, int y1, uint8_t c);
    void ellipse(int cx, int cy, int rx, int ry, uint8_t c);
    void disc(int cx, int cy, int r, uint8_t c);
    void line(int x0, int y0, int x1, int y1, uint8_t c);
    // A filled triangle with its apex at (x, y), widening downwards to the base row.
    void peak(int x, int y, int half_width, int base_y, uint8_t left, uint8_t right);
    void speckle(random_source& random, int count, uint8_t c);
    // Black edge around everything opaque, so that figures stand out on any ground.
    void outline();
};

}  // namespace demo
