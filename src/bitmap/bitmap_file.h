// Uncompressed Windows BMP files with the 40-byte version-3 information header: the
// header record and the sizes of the file layout, the writer and the strict reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bitmap/bitmap_layout.h"
#include "bitmap/bitmap_rows.h"
#include "bitmap/palette.h"

// The BMP file header and information header in file order, without the "BM" signature
// at +0. Each field's byte offset in the file; every number is stored little-endian.
struct bitmap_header {
    uint32_t file_size;          //  +2 length of the whole file
    uint16_t reserved1;          //  +6
    uint16_t reserved2;          //  +8
    uint32_t data_offset;        // +10 first pixel byte: bitmap_data_offset()
    uint32_t info_size;          // +14 40, the version-3 information header
    uint32_t width;              // +18 pixels per row
    uint32_t height;             // +22 rows, stored bottom row first
    uint16_t planes;             // +26 1
    uint16_t bit_count;          // +28 1, 4, 8, 16, 24 or 32
    uint32_t compression;        // +30 0, none
    uint32_t data_size;          // +34 bytes of pixel rows: row size x height
    int32_t x_pixels_per_meter;  // +38
    int32_t y_pixels_per_meter;  // +42
    uint32_t colors_used;        // +46
    uint32_t colors_important;   // +50
};
// +54 the palette (1, 4 and 8 bits), then at data_offset the rows, bottom row first, each
// padded to bitmap_row_size(); bitmap_layout.h has the sizes.

// Fills every field for a picture. 0, or bitmap_failed for an unsupported bit count (the
// three size fields are then left as they were).
int make_bitmap_header(bitmap_header* header, uint32_t width, uint32_t height, uint16_t bit_count);
int write_bitmap_header(FILE* stream, const bitmap_header* header);
int write_palette(FILE* stream, const palette_entry* palette, int count);
// Writes header and palette (1, 4, 8 bits), after which the file rows follow, bottom row
// first. 0, or bitmap_failed after one line.
int write_bitmap_start(FILE* stream, const bitmap_header* header, const palette_entry* palette);
// Writes count file rows of width pixels, packed and padded, from rows in the given layout
// (row_layout::pixels: one byte per pixel at 1, 4 and 8 bits; rows from the top of a
// picture): file row i is the memory row at first_row + i * stride. A negative stride walks a
// picture up from its bottom row, a zero stride repeats one row. 0, or bitmap_failed or
// bitmap_memory_exhausted (no buffer for a block of rows) after one line.
int write_bitmap_rows(FILE* stream, uint32_t width, int bit_count, const uint8_t* first_row,
                      ptrdiff_t stride, uint32_t count, row_layout layout = row_layout::pixels);
// Writes header, palette (1, 4, 8 bits) and the pixel rows bottom-up. 0, bitmap_failed or
// bitmap_memory_exhausted (no buffer for a block of rows).
int write_bitmap(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                 const uint8_t* pixels);

// bitmap_failed when the header is refused, else the number of warnings printed (0 to 2).
int check_bitmap_header(bitmap_header* header);
int read_bitmap_header(FILE* stream, bitmap_header* header);
int read_palette(FILE* stream, palette_entry* palette, int count);
// Reads a whole picture into the slots (null slot contents get new malloc'd buffers,
// which belong to the caller even when a later step fails). 0 or a bitmap_* result.
int read_bitmap(FILE* stream, bitmap_header* header, palette_entry** palette_slot,
                uint8_t** pixel_slot, int header_already_read);
