// The sizes of the BMP layout: file rows and the header's size fields.
#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"

int64_t bitmap_packed_row_bytes(int64_t width, int bit_count) {
    switch (bit_count) {
        case 1:
            return (width + 7) / 8;
        case 4:
            return (width + 1) / 2;
        default:
            return width * (bit_count / 8);
    }
}

int64_t bitmap_row_size(int64_t width, int bit_count) {
    if (!bitmap_bit_count_supported(bit_count))
        return bitmap_failed;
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
