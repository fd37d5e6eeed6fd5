// Conversion of pixel buffers between bit counts by nearest palette colour.
#pragma once

#include <cstdint>

#include "bitmap/bitmap_file.h"
#include "bitmap/palette.h"
#include "bytes/little_endian.h"

// 0, bitmap_failed (null buffer or slot, unsupported bit count, missing 4/8-bit palette,
// a size that does not fit) or bitmap_memory_exhausted. The target buffer in the slot
// belongs to the caller, also after a failure.
int convert_bit_count(int width, int height, int source_bit_count,
                      const palette_entry* source_palette, const uint8_t* source_pixels,
                      int target_bit_count, const palette_entry* target_palette,
                      uint8_t** target_slot);

// A 5-bit channel of a 16-bit pixel widened to 8 bits by repeating its high bits, as
// ImageMagick reads a 16-bit BMP (Pillow rounds x * 255 / 31 down instead, one lower in 15
// of the 32 values).
constexpr uint8_t widen_5bit(unsigned x) {
    return static_cast<uint8_t>((x << 3) | (x >> 2));
}

// The red, green and blue of a 16-bit pixel (5-5-5, little-endian, red highest), each channel
// widened by widen_5bit.
struct rgb_555 {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
constexpr rgb_555 decode_555(const uint8_t* pixel) {
    const uint32_t value = load_le16(pixel);
    return {widen_5bit((value >> 10) & 31), widen_5bit((value >> 5) & 31), widen_5bit(value & 31)};
}

// Index of the entry nearest to the colour (squared distance in red, green, blue;
// lowest index on a tie); 0 when count is 0 or less.
int nearest_palette_index(int red, int green, int blue, const palette_entry* palette, int count);
