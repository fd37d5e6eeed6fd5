// The sizes of the BMP layout: bytes a pixel, file rows padded to 4 bytes, the palette and
// the header's size fields, computed here for the writer, the reader and the PNG side alike.
#pragma once

#include <cstdint>

#include "bitmap/palette.h"

// Results of the bitmap operations.
constexpr int bitmap_failed = -1;            // bad header, bad bit count, incomplete read or write
constexpr int bitmap_memory_exhausted = -2;  // a buffer could not be allocated
constexpr int bitmap_no_pixel_slot = -3;     // read_bitmap was given no place for the pixels

// True for 1, 4, 8, 16, 24 and 32 bits per pixel.
constexpr bool bitmap_bit_count_supported(int bit_count) {
    return bit_count == 1 || bit_count == 4 || bit_count == 8 || bit_count == 16 ||
           bit_count == 24 || bit_count == 32;
}

// Bytes of a file row before its padding (bitmap_row_size() adds the padding). The bit
// count must be supported.
int64_t bitmap_packed_row_bytes(int64_t width, int bit_count);

// Bytes per pixel in a pixel buffer: 1 at 1, 4 and 8 bits, else bit_count / 8.
constexpr int bitmap_bytes_per_pixel(int bit_count) {
    return (bit_count + 7) / 8;
}

// The file header and the information header, before the palette.
constexpr int bitmap_header_length = 54;

// Palette entries of a file: 2, 16 and 256 at 1, 4 and 8 bits, none at 16, 24 and 32.
constexpr int bitmap_palette_entries(int bit_count) {
    return bit_count == 1 || bit_count == 4 || bit_count == 8 ? 1 << bit_count : 0;
}

// Bytes of one file row: its packed pixels rounded up to a multiple of 4. Computed in 64
// bits so that no width overflows; bitmap_failed for a bit count other than 1, 4, 8, 16,
// 24 and 32. The divisions round toward zero, so a negative width (the header check reads
// the width field as signed) gives a row of 0 or fewer bytes.
int64_t bitmap_row_size(int64_t width, int bit_count);

// True when the file's pixel data (row size x height) and the pixel buffer
// (bytes per pixel x width x height) both fit in 32 bits and the width in 31. The bit
// count must be supported.
bool bitmap_size_fits(uint32_t width, uint32_t height, int bit_count);

// Offset of the first pixel byte: the headers, then the palette.
constexpr uint32_t bitmap_data_offset(int bit_count) {
    return bitmap_header_length +
           bitmap_palette_entries(bit_count) * uint32_t{sizeof(palette_entry)};
}

// The size fields a header carries for a picture. data_size and file_size are unsigned
// 32-bit fields: for pictures beyond 4 GiB they wrap, as they do in the file (the reader
// refuses such pictures). The bit count must be supported.
struct bitmap_size_fields {
    uint32_t data_offset;
    uint32_t data_size;
    uint32_t file_size;
};
bitmap_size_fields bitmap_sizes(int64_t width, uint32_t height, int bit_count);
