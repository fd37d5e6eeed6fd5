// Uncompressed Windows BMP files with the 40-byte version-3 information header:
// the header record, the writer and the strict reader.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bitmap/palette.h"

// Results of the bitmap operations.
constexpr int bitmap_failed = -1;            // bad header, bad bit count, incomplete read or write
constexpr int bitmap_memory_exhausted = -2;  // a buffer could not be allocated
constexpr int bitmap_no_pixel_slot = -3;     // read_bitmap was given no place for the pixels

// The BMP file header and information header in file order, without the "BM" signature.
struct bitmap_header {
    uint32_t file_size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t data_offset;
    uint32_t info_size;
    uint32_t width;
    uint32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t data_size;
    int32_t x_pixels_per_meter;
    int32_t y_pixels_per_meter;
    uint32_t colors_used;
    uint32_t colors_important;
};

constexpr int bitmap_header_length = 54;

// Little-endian helpers: the only way the bitmap module turns bytes into numbers and back.
uint8_t* store_le32(uint8_t* cursor, uint32_t value);
uint8_t* store_le16(uint8_t* cursor, uint32_t value);
uint32_t load_le32(const uint8_t* cursor, const uint8_t** advance);
int load_le16(const uint8_t* cursor, const uint8_t** advance);

// Bytes of one padded file row, or -1 for an unsupported bit count.
int32_t bitmap_row_size(int32_t width, int32_t bit_count);

int make_bitmap_header(bitmap_header* header, uint32_t width, uint32_t height, uint16_t bit_count);
int write_bitmap_header(FILE* stream, const bitmap_header* header);
int write_palette(FILE* stream, const palette_entry* palette, int count);
// Writes header, palette (1, 4, 8 bits) and the pixel rows bottom-up. 0 or -1
// (-2 when no buffer for a block of rows can be allocated).
int write_bitmap(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                 const uint8_t* pixels);

// -1 when the header is refused, else the number of warnings printed (0 to 2).
int check_bitmap_header(bitmap_header* header);
int read_bitmap_header(FILE* stream, bitmap_header* header);
int read_palette(FILE* stream, palette_entry* palette, int count);
// Reads a whole picture into the slots (null slot contents get new malloc'd buffers,
// which belong to the caller even when a later step fails). 0 or a bitmap_* result.
int read_bitmap(FILE* stream, bitmap_header* header, palette_entry** palette_slot,
                uint8_t** pixel_slot, int header_already_read);
