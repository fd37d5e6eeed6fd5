// One colour as one pixel of the bitmap module's in-memory layout, for the tests and the
// benchmarks that build 16-, 24- and 32-bit pictures from palette colours.
#pragma once

#include <cstdint>

#include "bitmap/palette.h"

// Writes the colour at pixel: at 16 bits as 5-5-5 from each component's top five bits, low
// byte first; at 24 and 32 bits as blue, green, red. The fourth byte of a 32-bit pixel is
// left as it is.
inline void put_colour_pixel(uint8_t* pixel, const palette_entry& colour, int bit_count) {
    if (bit_count == 16) {
        const unsigned value =
            (colour.red >> 3) << 10 | (colour.green >> 3) << 5 | colour.blue >> 3;
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        return;
    }
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}
