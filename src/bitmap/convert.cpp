// Conversion of pixel buffers between bit counts through palettes by nearest colour.
#include "bitmap/convert.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_rows.h"
#include "bytes/little_endian.h"

namespace {

constexpr palette_entry black_and_white[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

struct colour {
    int red;
    int green;
    int blue;
};

// One side of a conversion: its bit count, bytes per pixel and palette (indexed only).
struct pixel_side {
    int bit_count;
    int bytes_per_pixel;
    const palette_entry* palette;
    int entries;  // 0 for direct colour
};

// Fills the side for a bit count and palette; false for an unsupported bit count or a
// missing 4- or 8-bit palette. At 1 bit a missing palette means black and white.
bool describe_side(int bit_count, const palette_entry* palette, pixel_side* side) {
    side->bit_count = bit_count;
    side->bytes_per_pixel = bitmap_bytes_per_pixel(bit_count);
    side->palette = nullptr;
    side->entries = bitmap_palette_entries(bit_count);
    switch (bit_count) {
        case 1:
            side->palette = palette != nullptr ? palette : black_and_white;
            return true;
        case 4:
        case 8:
            side->palette = palette;
            return palette != nullptr;
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// The palette index a source byte stands for, read as the BMP writer stores it: at 1 bit
// any nonzero byte is index 1, at 4 bits the high four bits are ignored. Every index is
// thus below the palette's entry count.
int source_index(int byte, int bit_count) {
    switch (bit_count) {
        case 1:
            return byte != 0 ? 1 : 0;
        case 4:
            return byte & 0x0F;
        default:
            return byte;
    }
}

colour load_direct(const uint8_t* pixel, int bytes_per_pixel) {
    if (bytes_per_pixel == 2) {
        const rgb_555 c = decode_555(pixel);
        return {c.red, c.green, c.blue};
    }
    return {pixel[2], pixel[1], pixel[0]};
}

uint8_t* store_direct(uint8_t* out, colour c, int bytes_per_pixel) {
    if (bytes_per_pixel == 2) {
        const int value = (c.red / 8) * 1024 + (c.green / 8) * 32 + c.blue / 8;
        return store_le16(out, static_cast<uint32_t>(value));
    }
    *out++ = static_cast<uint8_t>(c.blue);
    *out++ = static_cast<uint8_t>(c.green);
    *out++ = static_cast<uint8_t>(c.red);
    if (bytes_per_pixel == 4)
        *out++ = 0;
    return out;
}

colour entry_colour(const palette_entry& entry) {
    return {entry.red, entry.green, entry.blue};
}

}  // namespace

int nearest_palette_index(int red, int green, int blue, const palette_entry* palette, int count) {
    int best_distance = 0x30000;  // above the greatest possible distance, 3 * 255 * 255
    int best_index = 0;
    for (int i = 0; i < count; ++i) {
        const int db = palette[i].blue - blue;
        const int dg = palette[i].green - green;
        const int dr = palette[i].red - red;
        const int distance = db * db + dg * dg + dr * dr;
        if (distance == 0)
            return i;
        if (distance < best_distance) {
            best_distance = distance;
            best_index = i;
        }
    }
    return best_index;
}

int convert_bit_count(int width, int height, int source_bit_count,
                      const palette_entry* source_palette, const uint8_t* source_pixels,
                      int target_bit_count, const palette_entry* target_palette,
                      uint8_t** target_slot) {
    if (source_pixels == nullptr || target_slot == nullptr)
        return bitmap_failed;
    // Sizes that do not fit an int are refused before anything is allocated or cleared.
    if (width < 0 || height < 0)
        return bitmap_failed;
    const long long pixel_count = static_cast<long long>(width) * height;
    const long long target_size_wide =
        static_cast<long long>(bitmap_bytes_per_pixel(target_bit_count)) * pixel_count;
    if (pixel_count > INT_MAX || target_size_wide < 0 || target_size_wide > INT_MAX)
        return bitmap_failed;
    const size_t target_size = static_cast<size_t>(target_size_wide);

    if (*target_slot == nullptr) {
        *target_slot = static_cast<uint8_t*>(malloc(target_size != 0 ? target_size : 1));
        if (*target_slot == nullptr) {
            puts("error: memory exhaust!");
            return bitmap_memory_exhausted;
        }
    }
    uint8_t* out = *target_slot;
    std::memset(out, 0, target_size);

    pixel_side source;
    pixel_side target;
    if (!describe_side(source_bit_count, source_palette, &source))
        return bitmap_failed;
    if (!describe_side(target_bit_count, target_palette, &target))
        return bitmap_failed;

    const size_t pixels = static_cast<size_t>(pixel_count);
    const uint8_t* in = source_pixels;
    if (source.entries != 0) {
        if (target.entries != 0) {
            // One nearest-colour search per palette entry, then a lookup per pixel; the
            // table covers every byte value so that no pixel reads past it.
            uint8_t nearest[256];
            for (int i = 0; i < source.entries; ++i) {
                const colour c = entry_colour(source.palette[i]);
                nearest[i] = static_cast<uint8_t>(
                    nearest_palette_index(c.red, c.green, c.blue, target.palette, target.entries));
            }
            uint8_t by_byte[256];
            for (int byte = 0; byte < 256; ++byte)
                by_byte[byte] = nearest[source_index(byte, source_bit_count)];
            for (size_t p = 0; p < pixels; ++p) out[p] = by_byte[in[p]];
        } else {
            for (size_t p = 0; p < pixels; ++p) {
                const colour c =
                    entry_colour(source.palette[source_index(in[p], source_bit_count)]);
                out = store_direct(out, c, target.bytes_per_pixel);
            }
        }
    } else if (target.entries != 0) {
        for (size_t p = 0; p < pixels; ++p, in += source.bytes_per_pixel) {
            const colour c = load_direct(in, source.bytes_per_pixel);
            out[p] = static_cast<uint8_t>(
                nearest_palette_index(c.red, c.green, c.blue, target.palette, target.entries));
        }
    } else if (source_bit_count == target_bit_count) {
        std::memcpy(out, in, target_size);
    } else {
        for (size_t p = 0; p < pixels; ++p, in += source.bytes_per_pixel) {
            out =
                store_direct(out, load_direct(in, source.bytes_per_pixel), target.bytes_per_pixel);
        }
    }
    return 0;
}
