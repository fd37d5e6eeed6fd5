/*
 * Converts between memory rows of one byte per pixel and padded BMP file rows: 1- and 4-bit pixels
 * are packed with the leftmost pixel in the highest bits, wider pixels are copied byte for byte,
 * and packing zeroes the padding up to bitmap_row_size(). bitmap_rows_per_block sizes the block
 * that read_bitmap moves whole file rows through.
 */
#include "bitmap/bitmap_rows.h"

#include <cstring>

#include "bitmap/bitmap_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void pack_1bit(const uint8_t* pixels, uint32_t width, uint8_t* out) {
    const uint32_t whole_bytes = width / 8;
    for (uint32_t i = 0; i < whole_bytes; ++i) {
        const uint8_t* eight = pixels + 8 * size_t{i};
        unsigned byte = 0;
        // Any nonzero pixel counts as 1 and the leftmost pixel lands in the top bit: pixels
        // 1,0,0,0,0,0,0,1 give 0x81.
        for (int bit = 0; bit < 8; ++bit) byte = (byte << 1) | (eight[bit] != 0 ? 1u : 0u);
        out[i] = static_cast<uint8_t>(byte);
    }
    const uint32_t rest = width % 8;
    // Width 10 leaves two tail pixels in bits 0x80 and 0x40 of the second byte; the unused low
    // bits stay zero.
    if (rest != 0) {
        const uint8_t* tail = pixels + 8 * size_t{whole_bytes};
        unsigned byte = 0;
        for (uint32_t bit = 0; bit < rest; ++bit)
            if (tail[bit] != 0)
                byte |= 0x80u >> bit;
        out[whole_bytes] = static_cast<uint8_t>(byte);
    }
}

void pack_4bit(const uint8_t* pixels, uint32_t width, uint8_t* out) {
    const uint32_t pairs = width / 2;
    uint32_t i = 0;
#if defined(__SSE2__)
    // Thirty-two pixels at a time: each 16-bit lane (left pixel, right pixel) becomes the
    // byte left << 4 | right in its low half, and two vectors of lanes pack into 16 bytes.
    const __m128i low_nibbles = _mm_set1_epi16(0x000F);
    for (; i + 16 <= pairs; i += 16) {
        const __m128i* source = reinterpret_cast<const __m128i*>(pixels + 2 * size_t{i});
        const __m128i first = _mm_loadu_si128(source);
        const __m128i second = _mm_loadu_si128(source + 1);
        // In each little-endian lane the low byte is the left pixel, so its low nibble moves up
        // four bits while the right pixel comes down from the high byte; each result is at most
        // 0xFF, so the saturating pack leaves it unchanged.
        const __m128i first_bytes =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(first, low_nibbles), 4),
                         _mm_and_si128(_mm_srli_epi16(first, 8), low_nibbles));
        const __m128i second_bytes =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(second, low_nibbles), 4),
                         _mm_and_si128(_mm_srli_epi16(second, 8), low_nibbles));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(first_bytes, second_bytes));
    }
#endif
    for (; i < pairs; ++i) {
        // Only the low nibble of each pixel survives here too, matching the vector path byte for
        // byte.
        out[i] =
            static_cast<uint8_t>((pixels[2 * size_t{i}] << 4) | (pixels[2 * size_t{i} + 1] & 0x0F));
    }
    // An odd width puts its last pixel in the high nibble of one more byte, with a zero low
    // nibble.
    if (width % 2 != 0)
        out[pairs] = static_cast<uint8_t>(pixels[2 * size_t{pairs}] << 4);
}

void unpack_1bit(const uint8_t* in, uint32_t width, uint8_t* pixels) {
    for (uint32_t x = 0; x < width; ++x) {
        // Pixel x is bit 7 - x % 8 of byte x / 8: pixel 9 is bit 6 of byte 1.
        pixels[x] = static_cast<uint8_t>((in[x / 8] >> (7 - x % 8)) & 1);
    }
}

void unpack_4bit(const uint8_t* in, uint32_t width, uint8_t* pixels) {
    const uint32_t pairs = width / 2;
    for (uint32_t i = 0; i < pairs; ++i) {
        pixels[2 * size_t{i}] = static_cast<uint8_t>(in[i] >> 4);
        pixels[2 * size_t{i} + 1] = static_cast<uint8_t>(in[i] & 0x0F);
    }
    if (width % 2 != 0)
        pixels[2 * size_t{pairs}] = static_cast<uint8_t>(in[pairs] >> 4);
}

}  // namespace

void pack_bitmap_row(const uint8_t* pixels, uint32_t width, int bit_count, uint8_t* file_row) {
    const auto packed = static_cast<size_t>(bitmap_packed_row_bytes(width, bit_count));
    switch (bit_count) {
        case 1:
            pack_1bit(pixels, width, file_row);
            break;
        case 4:
            pack_4bit(pixels, width, file_row);
            break;
        default:
            std::memcpy(file_row, pixels, packed);
            break;
    }
    // Width 5 at 24 bits packs 15 bytes into a 16-byte row, so one zero byte follows.
    std::memset(file_row + packed, 0,
                static_cast<size_t>(bitmap_row_size(width, bit_count)) - packed);
}

void unpack_bitmap_row(const uint8_t* file_row, uint32_t width, int bit_count, uint8_t* pixels) {
    switch (bit_count) {
        case 1:
            unpack_1bit(file_row, width, pixels);
            break;
        case 4:
            unpack_4bit(file_row, width, pixels);
            break;
        default:
            std::memcpy(pixels, file_row,
                        static_cast<size_t>(bitmap_packed_row_bytes(width, bit_count)));
            break;
    }
}

size_t bitmap_rows_per_block(uint64_t row_bytes, uint32_t height) {
    // A 3000-byte row gives 65536 / 3000 = 21 rows, cut to the height when fewer; a row over 64
    // KiB gives 0, raised to 1 below.
    uint64_t rows = row_bytes == 0 ? height : bitmap_block_bytes / row_bytes;
    if (rows > height)
        rows = height;
    return rows == 0 ? 1 : static_cast<size_t>(rows);
}
