/*
 * Computes the BMP size arithmetic declared in bitmap_layout.h: packed and padded row bytes, the
 * three size fields a header carries, and the check that a picture's file data and pixel buffer
 * both stay within 32 bits before anything is allocated from them.
 */
#include "bitmap/bitmap_layout.h"

int64_t bitmap_packed_row_bytes(int64_t width, int bit_count) {
    switch (bit_count) {
        case 1:
            return (width + 7) / 8;
        case 4:
            return (width + 1) / 2;
        default:
            // Covers 8, 16, 24 and 32 bits, whole bytes per pixel.
            return width * (bit_count / 8);
    }
}

int64_t bitmap_row_size(int64_t width, int bit_count) {
    if (!bitmap_bit_count_supported(bit_count))
        return bitmap_failed;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: width 5 at 24 bits
    // packs to 15 bytes, (15 + 3) & ~3 gives 16.
    return (bitmap_packed_row_bytes(width, bit_count) + 3) & ~int64_t{3};
}

bitmap_size_fields bitmap_sizes(int64_t width, uint32_t height, int bit_count) {
    bitmap_size_fields sizes;
    sizes.data_offset = bitmap_data_offset(bit_count);
    // Multiplied in 64 unsigned bits, then cut to the field's 32: the product wraps exactly
    // as in 32-bit arithmetic.
    const auto row_size = static_cast<uint64_t>(bitmap_row_size(width, bit_count));
    sizes.data_size = static_cast<uint32_t>(row_size * height);
    sizes.file_size = sizes.data_size + sizes.data_offset;
    return sizes;
}

bool bitmap_size_fits(uint32_t width, uint32_t height, int bit_count) {
    constexpr uint64_t limit = UINT32_MAX;
    if (width > INT32_MAX)
        return false;
    // Comparing by division keeps the checks themselves from overflowing.
    const auto row_bytes = static_cast<uint64_t>(bitmap_row_size(width, bit_count));
    // A zero height makes both products zero, and skipping the division avoids dividing by it.
    if (height != 0 && row_bytes > limit / height)
        return false;
    const uint64_t pixel_row_bytes =
        uint64_t{width} * static_cast<uint64_t>(bitmap_bytes_per_pixel(bit_count));
    return height == 0 || pixel_row_bytes <= limit / height;
}
