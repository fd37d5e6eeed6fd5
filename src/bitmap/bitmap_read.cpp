// The strict BMP reader: header check, palette and pixel rows.
#include <cstdio>
#include <cstring>

#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"
#include "bitmap/picture_input.h"
#include "bytes/little_endian.h"
#include "platform/malloc_ptr.h"

int check_bitmap_header(bitmap_header* header) {
    if (header->info_size != 40) {
        puts("error: check_bitmap_header() - not supported header type - support only Windows V3");
        return bitmap_failed;
    }
    if (header->planes != 1)
        return bitmap_failed;
    if (header->compression != 0) {
        puts("error: check_bitmap_header() - not support compression");
        return bitmap_failed;
    }
    if (!bitmap_bit_count_supported(header->bit_count)) {
        puts("error: check_bitmap_header() - unknown bit count");
        return bitmap_failed;
    }

    // The width field is signed in the format and read so here; the lengths are the
    // wrapping 32-bit file fields. A negative width and sizes that wrap are refused below.
    const bitmap_size_fields expected =
        bitmap_sizes(static_cast<int32_t>(header->width), header->height, header->bit_count);

    if (header->data_offset != expected.data_offset) {
        printf("error: check_bitmap_header() - offset size 0x%X != 0x%X\n", header->data_offset,
               expected.data_offset);
        return bitmap_failed;
    }
    int warnings = 0;
    if (header->data_size == 0) {
        header->data_size = expected.data_size;
        printf("warning: check_bitmap_header() - data length is 0 ... corrected: 0x%X\n",
               expected.data_size);
        ++warnings;
    }
    if (header->data_size != expected.data_size) {
        printf("error: check_bitmap_header() - data length 0x%X != 0x%X\n", header->data_size,
               expected.data_size);
        return bitmap_failed;
    }
    if (header->file_size == 0) {
        puts("warning: check_bitmap_header() - file length is 0");
        ++warnings;
    } else if (header->file_size > expected.file_size) {
        printf("warning: check_bitmap_header() - file length 0x%X > 0x%X\n", header->file_size,
               expected.file_size);
        ++warnings;
    } else if (header->file_size < expected.file_size) {
        printf("error: check_bitmap_header() - file length 0x%X < 0x%X\n", header->file_size,
               expected.file_size);
        return bitmap_failed;
    }

    // A negative height (rows stored top-down) reads as a huge unsigned count, and huge
    // sizes wrap in the 32-bit lengths above: neither may size or fill a buffer.
    if (header->height > INT32_MAX) {
        puts("error: check_bitmap_header() - not support top-down bitmap");
        return bitmap_failed;
    }
    if (!bitmap_size_fits(header->width, header->height, header->bit_count)) {
        printf("error: check_bitmap_header() - bitmap size 0x%X x 0x%X too large\n", header->width,
               header->height);
        return bitmap_failed;
    }
    return warnings;
}

int read_bitmap_header(FILE* stream, bitmap_header* header) {
    uint8_t bytes[bitmap_header_length];
    if (fread(bytes, 1, sizeof bytes, stream) != sizeof bytes)
        return bitmap_failed;
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return bitmap_failed;

    const uint8_t* cursor = bytes + 2;
    header->file_size = load_le32(cursor, &cursor);
    header->reserved1 = load_le16(cursor, &cursor);
    header->reserved2 = load_le16(cursor, &cursor);
    header->data_offset = load_le32(cursor, &cursor);
    header->info_size = load_le32(cursor, &cursor);
    header->width = load_le32(cursor, &cursor);
    header->height = load_le32(cursor, &cursor);
    header->planes = load_le16(cursor, &cursor);
    header->bit_count = load_le16(cursor, &cursor);
    header->compression = load_le32(cursor, &cursor);
    header->data_size = load_le32(cursor, &cursor);
    header->x_pixels_per_meter = static_cast<int32_t>(load_le32(cursor, &cursor));
    header->y_pixels_per_meter = static_cast<int32_t>(load_le32(cursor, &cursor));
    header->colors_used = load_le32(cursor, &cursor);
    header->colors_important = load_le32(cursor, &cursor);
    return check_bitmap_header(header);
}

int read_palette(FILE* stream, palette_entry* palette, int count) {
    if (count < 1 || count > 256)
        return bitmap_failed;
    uint8_t bytes[256 * sizeof(palette_entry)];
    const size_t length = static_cast<size_t>(count) * sizeof(palette_entry);
    if (fread(bytes, 1, length, stream) != length)
        return bitmap_failed;
    std::memcpy(palette, bytes, length);
    return 0;
}

int read_bitmap(FILE* stream, bitmap_header* header, palette_entry** palette_slot,
                uint8_t** pixel_slot, int header_already_read) {
    if (pixel_slot == nullptr)
        return bitmap_no_pixel_slot;
    // A header filled by the caller has to meet the same limits as one read here before
    // its sizes are used.
    const bool header_usable =
        header_already_read != 0
            ? bitmap_bit_count_supported(header->bit_count) && header->height <= INT32_MAX &&
                  bitmap_size_fits(header->width, header->height, header->bit_count)
            : read_bitmap_header(stream, header) >= 0;
    if (!header_usable) {
        puts("error: read_bitmap() - can't read bitmap header");
        return bitmap_failed;
    }

    const int bit_count = header->bit_count;
    const uint32_t width = header->width;
    const uint32_t height = header->height;
    const size_t memory_row_bytes =
        size_t{width} * static_cast<size_t>(bitmap_bytes_per_pixel(bit_count));
    const auto row_bytes = static_cast<uint64_t>(bitmap_row_size(width, bit_count));
    const int palette_entries = bitmap_palette_entries(bit_count);

    // A header can claim gigabytes of pixels in a file of a few bytes. When the stream can
    // tell its length, such a file fails with the line its short read would give, before
    // the claimed size is allocated.
    const long long remaining = stream_bytes_remaining(stream);
    if (remaining >= 0) {
        const uint64_t palette_bytes = uint64_t{sizeof(palette_entry)} * palette_entries;
        const uint64_t data_bytes = row_bytes * height;
        const uint64_t available = static_cast<uint64_t>(remaining);
        if (palette_slot != nullptr && available < palette_bytes) {
            puts("error: read_bitmap() - can't read palette");
            return bitmap_failed;
        }
        if (available < palette_bytes + data_bytes) {
            puts("error: read_bitmap() - can't read bitmap data");
            return bitmap_failed;
        }
    }
    if (*pixel_slot == nullptr) {
        *pixel_slot = static_cast<uint8_t*>(allocate_picture_buffer(memory_row_bytes * height));
        if (*pixel_slot == nullptr) {
            puts("error: memory exhaust!");
            return bitmap_memory_exhausted;
        }
    }

    if (palette_entries != 0) {
        if (palette_slot != nullptr) {
            if (*palette_slot == nullptr) {
                *palette_slot = static_cast<palette_entry*>(
                    allocate_picture_buffer(palette_entries * sizeof(palette_entry)));
                if (*palette_slot == nullptr) {
                    puts("error: memory exhaust!");
                    return bitmap_memory_exhausted;
                }
            }
            if (read_palette(stream, *palette_slot, palette_entries) < 0) {
                puts("error: read_bitmap() - can't read palette");
                return bitmap_failed;
            }
        } else {
            fseek(stream, palette_entries * static_cast<long>(sizeof(palette_entry)), SEEK_CUR);
        }
    }

    // Whole blocks of file rows are read at once; the file holds the bottom row first.
    // A picture without rows, or with rows of no bytes, has no pixel data to read: no row
    // block is sized from a width whose rows never come (one row can claim gigabytes).
    if (height == 0 || row_bytes == 0)
        return 0;
    const size_t rows_per_block = bitmap_rows_per_block(row_bytes, height);
    const malloc_ptr<uint8_t> block(
        static_cast<uint8_t*>(allocate_picture_buffer(rows_per_block * row_bytes)));
    if (!block) {
        puts("error: memory exhaust!");
        return bitmap_memory_exhausted;
    }
    uint32_t rows_left = height;
    while (rows_left > 0) {
        const size_t rows = rows_left < rows_per_block ? rows_left : rows_per_block;
        const size_t length = rows * row_bytes;
        if (fread(block.get(), 1, length, stream) != length) {
            puts("error: read_bitmap() - can't read bitmap data");
            return bitmap_failed;
        }
        const uint8_t* file_row = block.get();
        for (size_t i = 0; i < rows; ++i, file_row += row_bytes) {
            --rows_left;
            unpack_bitmap_row(file_row, width, bit_count,
                              *pixel_slot + rows_left * memory_row_bytes);
        }
    }
    return 0;
}
