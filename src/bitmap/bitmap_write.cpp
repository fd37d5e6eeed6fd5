// The BMP writer: header record, header bytes, palette and pixel rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"
#include "bytes/little_endian.h"
#include "platform/malloc_ptr.h"

// Every field but the three sizes is set before the bit count is checked. So on bitmap_failed the
// header holds the fixed values of an uncompressed BMP info header (info_size 40, planes 1,
// compression 0), and its sizes are left as they were.
int make_bitmap_header(bitmap_header* header, uint32_t width, uint32_t height, uint16_t bit_count) {
    header->reserved1 = 0;
    header->reserved2 = 0;
    header->info_size = 40;
    header->width = width;
    header->height = height;
    header->planes = 1;
    header->bit_count = bit_count;
    header->compression = 0;
    header->x_pixels_per_meter = 0;
    header->y_pixels_per_meter = 0;
    header->colors_used = 0;
    header->colors_important = 0;

    if (!bitmap_bit_count_supported(bit_count))
        return bitmap_failed;
    const bitmap_size_fields sizes = bitmap_sizes(width, height, bit_count);
    header->data_offset = sizes.data_offset;
    header->data_size = sizes.data_size;
    header->file_size = sizes.file_size;
    return 0;
}

int write_bitmap_header(FILE* stream, const bitmap_header* header) {
    // The stores below fill 54 bytes in the field order of the BMP format: the 14-byte file
    // header, then the 40-byte info header.
    uint8_t bytes[bitmap_header_length];
    uint8_t* cursor = bytes;
    *cursor++ = 'B';
    *cursor++ = 'M';
    cursor = store_le32(cursor, header->file_size);
    cursor = store_le16(cursor, header->reserved1);
    cursor = store_le16(cursor, header->reserved2);
    cursor = store_le32(cursor, header->data_offset);
    cursor = store_le32(cursor, header->info_size);
    cursor = store_le32(cursor, header->width);
    cursor = store_le32(cursor, header->height);
    cursor = store_le16(cursor, header->planes);
    cursor = store_le16(cursor, header->bit_count);
    cursor = store_le32(cursor, header->compression);
    cursor = store_le32(cursor, header->data_size);
    cursor = store_le32(cursor, static_cast<uint32_t>(header->x_pixels_per_meter));
    cursor = store_le32(cursor, static_cast<uint32_t>(header->y_pixels_per_meter));
    cursor = store_le32(cursor, header->colors_used);
    store_le32(cursor, header->colors_important);
    // A short write gives bitmap_failed, and the caller cannot tell how many bytes reached the
    // stream.
    return fwrite(bytes, 1, sizeof bytes, stream) == sizeof bytes ? 0 : bitmap_failed;
}

int write_palette(FILE* stream, const palette_entry* palette, int count) {
    // More than 256 entries would overrun the local copy below.
    if (count < 1 || count > 256)
        return bitmap_failed;
    uint8_t bytes[256 * sizeof(palette_entry)];
    const size_t length = static_cast<size_t>(count) * sizeof(palette_entry);
    // palette_entry is laid out blue, green, red, reserved, exactly as in the file, so the copied
    // bytes go out unchanged; the palette must hold count entries.
    std::memcpy(bytes, palette, length);
    return fwrite(bytes, 1, length, stream) == length ? 0 : bitmap_failed;
}

namespace {

bool write_all(FILE* stream, const uint8_t* bytes, size_t length) {
    return fwrite(bytes, 1, length, stream) == length;
}

// Rows that are the file rows without their padding (at 8 bits and more, or packed). Rows that lie
// one after another and need no padding go out in one write; others one by one, a row longer than
// the stream's buffer uncopied.
bool write_whole_byte_rows(FILE* stream, size_t memory_row_bytes, uint64_t row_bytes,
                           const uint8_t* first_row, ptrdiff_t stride, uint32_t count) {
    // The difference must not exceed the 3 bytes of padding below. Example: width 3 at 24 bits
    // with 12-byte file rows gives 9 memory bytes and 3 padding bytes.
    const size_t padding_bytes = static_cast<size_t>(row_bytes) - memory_row_bytes;
    // A negative stride, as write_bitmap passes, never equals the positive row length, so
    // bottom-up rows always take the loop.
    if (padding_bytes == 0 && stride == static_cast<ptrdiff_t>(memory_row_bytes))
        return write_all(stream, first_row, memory_row_bytes * count);
    static constexpr uint8_t padding[3] = {};
    for (uint32_t i = 0; i < count; ++i) {
        if (!write_all(stream, first_row + static_cast<ptrdiff_t>(i) * stride, memory_row_bytes))
            return false;
        if (padding_bytes != 0 && !write_all(stream, padding, padding_bytes))
            return false;
    }
    return true;
}

// The rows of write_bitmap_rows at 1 and 4 bits, packed (and padded) into a block that is
// written before it is reused. 0 or a bitmap_* result.
int write_packed_rows(FILE* stream, uint32_t width, int bit_count, uint64_t row_bytes,
                      const uint8_t* first_row, ptrdiff_t stride, uint32_t count) {
    uint8_t local_block[bitmap_block_bytes];
    malloc_ptr<uint8_t> long_row;
    uint8_t* block = local_block;
    // Only a file row larger than the local block gets a heap buffer, sized to exactly that row. A
    // failed malloc returns bitmap_memory_exhausted, which write_bitmap_rows does not report
    // again.
    if (row_bytes > sizeof local_block) {
        long_row.reset(static_cast<uint8_t*>(malloc(row_bytes)));
        if (!long_row) {
            puts("error: memory exhaust!");
            return bitmap_memory_exhausted;
        }
        block = long_row.get();
    }
    const size_t rows_per_block = bitmap_rows_per_block(row_bytes, count);
    const uint8_t* row = first_row;
    uint32_t rows_left = count;
    while (rows_left > 0) {
        // The last pass may be shorter: 10 rows at 4 per block go out as 4, 4 and 2.
        const size_t rows = rows_left < rows_per_block ? rows_left : rows_per_block;
        uint8_t* file_row = block;
        // file_row advances by row_bytes, so packed rows lie back to back in the block as the file
        // wants them, while row follows the caller's stride.
        for (size_t i = 0; i < rows; ++i, file_row += row_bytes, row += stride)
            pack_bitmap_row(row, width, bit_count, file_row);
        rows_left -= static_cast<uint32_t>(rows);
        if (!write_all(stream, block, rows * row_bytes))
            return bitmap_failed;
    }
    return 0;
}

}  // namespace

int write_bitmap_start(FILE* stream, const bitmap_header* header, const palette_entry* palette) {
    const int bit_count = header->bit_count;
    if (!bitmap_bit_count_supported(bit_count))
        return bitmap_failed;
    if (write_bitmap_header(stream, header) < 0) {
        puts("error: write_bitmap() - can't write bitmap header");
        return bitmap_failed;
    }
    // Only bit counts with a palette write one, and for them exactly bitmap_palette_entries
    // entries follow the header.
    const int palette_entries = bitmap_palette_entries(bit_count);
    if (palette_entries != 0) {
        // A missing palette goes out as entries of four zero bytes.
        static constexpr palette_entry zero_palette[256] = {};
        if (write_palette(stream, palette != nullptr ? palette : zero_palette, palette_entries) <
            0) {
            puts("error: write_bitmap() - can't write palette");
            return bitmap_failed;
        }
    }
    return 0;
}

int write_bitmap_rows(FILE* stream, uint32_t width, int bit_count, const uint8_t* first_row,
                      ptrdiff_t stride, uint32_t count, row_layout layout) {
    if (!bitmap_bit_count_supported(bit_count))
        return bitmap_failed;
    // The file row length is taken in 64 bits. A zero length or a zero count writes nothing and
    // counts as success.
    const auto row_bytes = static_cast<uint64_t>(bitmap_row_size(width, bit_count));
    if (row_bytes == 0 || count == 0)
        return 0;
    int result = 0;
    // Memory rows are file rows without padding at 8 bits and more, or when the caller's 1- and
    // 4-bit rows are already packed; otherwise each row is packed here first.
    if (bit_count >= 8 || layout == row_layout::packed) {
        const auto memory_row_bytes =
            static_cast<size_t>(bitmap_packed_row_bytes(width, bit_count));
        if (!write_whole_byte_rows(stream, memory_row_bytes, row_bytes, first_row, stride, count))
            result = bitmap_failed;
    } else {
        result = write_packed_rows(stream, width, bit_count, row_bytes, first_row, stride, count);
    }
    // write_packed_rows has already printed its memory message, so only a write failure is
    // announced here.
    if (result == bitmap_failed)
        puts("error: write_bitmap() - can't write bitmap data");
    return result;
}

int write_bitmap(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                 const uint8_t* pixels) {
    const int result = write_bitmap_start(stream, header, palette);
    // A zero height writes only the header and palette; a failure of either is returned as it is.
    if (result < 0 || header->height == 0)
        return result;
    // The file stores the bottom row first.
    const auto memory_row_bytes = static_cast<ptrdiff_t>(
        size_t{header->width} * static_cast<size_t>(bitmap_bytes_per_pixel(header->bit_count)));
    // Rows lie width times bytes per pixel apart, with the top row first in memory. At width 4
    // with 3 bytes per pixel a row is 12 bytes, so height 3 starts at pixels + 24 with stride -12.
    return write_bitmap_rows(stream, header->width, header->bit_count,
                             pixels + static_cast<ptrdiff_t>(header->height - 1) * memory_row_bytes,
                             -memory_row_bytes, header->height);
}
