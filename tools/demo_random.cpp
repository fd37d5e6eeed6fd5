// Position hashes and whole-number value noise for the demo terrain and tile detail.
#include "demo_random.h"

#include <algorithm>

namespace demo {

// Mixes seed, x and y by multiplying and xoring, then spreads the bits with xor-shifts and
// multiplications. The same arguments always give the same value.
uint32_t hash_cell(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
                 static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

int value_noise(int x, int y, int scale, uint32_t seed) {
    const int cx = x / scale, cy = y / scale;
    // tx and ty are the position inside the scale-sized cell, scaled to 0 to 255. This assumes x
    // and y are not negative.
    const int tx = (x % scale) * 256 / scale, ty = (y % scale) * 256 / scale;
    // A smoothstep curve, 3t² - 2t³, on a 0 to 256 scale: t = 128 gives 128, and t = 256 gives
    // 256.
    const auto smooth = [](int t) { return t * t * (768 - 2 * t) / 65536; };
    const int sx = smooth(tx), sy = smooth(ty);
    const auto corner = [&](int dx, int dy) {
        return static_cast<int>(hash_cell(cx + dx, cy + dy, seed) & 255);
    };
    // Blends the four corner values (each 0 to 255) first across x and then across y. The result
    // stays within 0 to 255.
    const int top = corner(0, 0) * (256 - sx) + corner(1, 0) * sx;
    const int bottom = corner(0, 1) * (256 - sx) + corner(1, 1) * sx;
    return (top * (256 - sy) + bottom * sy) / 65536;
}

int fractal_noise(int x, int y, int scale, uint32_t seed) {
    // Weights of 4, 2 and 1 sum to 7, so the result stays in the 0 to 255 range. The finest scale
    // is clamped to at least 1.
    return (4 * value_noise(x, y, scale, seed) + 2 * value_noise(x, y, scale / 2, seed + 1) +
            value_noise(x, y, std::max(scale / 4, 1), seed + 2)) /
           7;
}

}  // namespace demo
