// The BMP header record, the little-endian helpers and the writer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"
#include "platform/malloc_ptr.h"

uint8_t* store_le32(uint8_t* cursor, uint32_t value) {
    cursor[0] = static_cast<uint8_t>(value);
    cursor[1] = static_cast<uint8_t>(value >> 8);
    cursor[2] = static_cast<uint8_t>(value >> 16);
    cursor[3] = static_cast<uint8_t>(value >> 24);
    return cursor + 4;
}

uint8_t* store_le16(uint8_t* cursor, uint32_t value) {
    cursor[0] = static_cast<uint8_t>(value);
    cursor[1] = static_cast<uint8_t>(value >> 8);
    return cursor + 2;
}

uint32_t load_le32(const uint8_t* cursor, const uint8_t** advance) {
    if (advance != nullptr) *advance = cursor + 4;
    return uint32_t{cursor[0]} | uint32_t{cursor[1]} << 8 | uint32_t{cursor[2]} << 16 |
           uint32_t{cursor[3]} << 24;
}

int load_le16(const uint8_t* cursor, const uint8_t** advance) {
    if (advance != nullptr) *advance = cursor + 2;
    return cursor[0] | cursor[1] << 8;
}

int32_t bitmap_row_size(int32_t width, int32_t bit_count) {
    // Computed in 64 bits so that no intermediate overflows; the result wraps to 32 bits.
    const int64_t w = width;
    const auto round_up_to_4 = [](int64_t n) { return (n + 3) & ~int64_t{3}; };
    int64_t row;
    switch (bit_count) {
    case 1: row = round_up_to_4((w + 7) / 8); break;
    case 4: row = round_up_to_4((w + 1) / 2); break;
    case 8:
    case 16:
    case 24: row = round_up_to_4(bit_count / 8 * w); break;
    case 32: row = 4 * w; break;
    default: return -1;
    }
    return static_cast<int32_t>(row);
}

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

    // Unsigned 32-bit arithmetic throughout, as the file fields are.
    const auto round_up_to_4 = [](uint32_t n) { return (n + 3) & ~uint32_t{3}; };
    uint32_t data_offset;
    uint32_t row_size;
    switch (bit_count) {
    case 1: data_offset = 62; row_size = round_up_to_4((width + 7) / 8); break;
    case 4: data_offset = 118; row_size = round_up_to_4((width + 1) / 2); break;
    case 8: data_offset = 1078; row_size = round_up_to_4(width); break;
    case 16: data_offset = 54; row_size = round_up_to_4(2 * width); break;
    case 24: data_offset = 54; row_size = (3 * (width + 1)) & ~uint32_t{3}; break;
    case 32: data_offset = 54; row_size = 4 * width; break;
    default: return -1;
    }
    header->data_offset = data_offset;
    header->data_size = row_size * height;
    header->file_size = header->data_size + data_offset;
    return 0;
}

int write_bitmap_header(FILE* stream, const bitmap_header* header) {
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
    return fwrite(bytes, 1, sizeof bytes, stream) == sizeof bytes ? 0 : -1;
}

int write_palette(FILE* stream, const palette_entry* palette, int count) {
    if (count < 1 || count > 256) return -1;
    uint8_t bytes[256 * sizeof(palette_entry)];
    const size_t length = static_cast<size_t>(count) * sizeof(palette_entry);
    std::memcpy(bytes, palette, length);
    return fwrite(bytes, 1, length, stream) == length ? 0 : -1;
}

namespace {

bool write_all(FILE* stream, const uint8_t* bytes, size_t length) {
    return fwrite(bytes, 1, length, stream) == length;
}

// The pixel rows, the picture's bottom row first. 0, -1 when a write fails, or
// bitmap_memory_exhausted when a row longer than a block finds no buffer.
int write_pixel_rows(FILE* stream, uint32_t width, uint32_t height, int bit_count,
                     const uint8_t* pixels) {
    const uint64_t row_bytes = bitmap_file_row_bytes(width, bit_count);
    const size_t memory_row_bytes = size_t{width} * static_cast<size_t>(bitmap_bytes_per_pixel(bit_count));
    if (bit_count >= 8) {
        // The memory rows are the file rows without their padding: they go out as they are,
        // and a row longer than the stream's buffer goes from the picture to the file uncopied.
        static constexpr uint8_t padding[3] = {};
        const size_t padding_bytes = row_bytes - memory_row_bytes;
        for (uint32_t row = height; row > 0; --row) {
            if (!write_all(stream, pixels + (row - 1) * memory_row_bytes, memory_row_bytes)) return -1;
            if (padding_bytes != 0 && !write_all(stream, padding, padding_bytes)) return -1;
        }
        return 0;
    }
    // 1- and 4-bit rows are packed (and padded) into a block, written before it is reused.
    uint8_t local_block[bitmap_block_bytes];
    malloc_ptr<uint8_t> long_row;
    uint8_t* block = local_block;
    if (row_bytes > sizeof local_block) {
        long_row.reset(static_cast<uint8_t*>(malloc(row_bytes)));
        if (!long_row) {
            puts("error: memory exhaust!");
            return bitmap_memory_exhausted;
        }
        block = long_row.get();
    }
    const size_t rows_per_block = bitmap_rows_per_block(row_bytes, height);
    uint32_t rows_left = height;
    while (rows_left > 0) {
        const size_t rows = rows_left < rows_per_block ? rows_left : rows_per_block;
        uint8_t* file_row = block;
        for (size_t i = 0; i < rows; ++i, file_row += row_bytes) {
            --rows_left;
            pack_bitmap_row(pixels + rows_left * memory_row_bytes, width, bit_count, file_row);
        }
        if (!write_all(stream, block, rows * row_bytes)) return -1;
    }
    return 0;
}

}  // namespace

int write_bitmap(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                 const uint8_t* pixels) {
    const int bit_count = header->bit_count;
    if (!bitmap_bit_count_supported(bit_count)) return -1;
    const uint64_t row_bytes = bitmap_file_row_bytes(header->width, bit_count);

    if (write_bitmap_header(stream, header) < 0) {
        puts("error: write_bitmap() - can't write bitmap header");
        return -1;
    }

    if (bit_count <= 8) {
        // A missing palette goes out as entries of four zero bytes.
        static constexpr palette_entry zero_palette[256] = {};
        if (write_palette(stream, palette != nullptr ? palette : zero_palette, 1 << bit_count) < 0) {
            puts("error: write_bitmap() - can't write palette");
            return -1;
        }
    }

    const uint32_t height = header->height;
    if (row_bytes == 0 || height == 0) return 0;
    const int result = write_pixel_rows(stream, header->width, height, bit_count, pixels);
    if (result == -1) puts("error: write_bitmap() - can't write bitmap data");
    return result;
}
