// One palette entry, in memory exactly as in a BMP file.
#pragma once

#include <cstdint>

struct palette_entry {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
static_assert(sizeof(palette_entry) == 4);

// The entry whose bytes, read as a little-endian 32-bit value, give 0xQQRRGGBB.
constexpr palette_entry palette_entry_from_value(uint32_t value) {
    return palette_entry{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}
