// Row packing shared by the BMP writer and reader: one memory row (one byte per pixel at
// 1, 4 and 8 bits) against one padded file row of bitmap_row_size() bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap/bitmap_layout.h"

// How the rows handed to a writer lie in memory: one byte a pixel at 1, 4 and 8 bits (the
// memory layout of the pictures), or already packed as the file stores them, without the
// padding (two pixels a byte at 4 bits, eight at 1 bit); at 8 bits and more the two agree.
enum class row_layout { pixels, packed };

// Packs one memory row of width pixels into file_row, padding bytes (zero) included.
// The bit count must be supported.
void pack_bitmap_row(const uint8_t* pixels, uint32_t width, int bit_count, uint8_t* file_row);

// Unpacks one file row into one memory row of width pixels; the padding is skipped.
// The bit count must be supported.
void unpack_bitmap_row(const uint8_t* file_row, uint32_t width, int bit_count, uint8_t* pixels);

// Bytes of the block into which rows are packed (or read) on their way through a file.
constexpr size_t bitmap_block_bytes = 64 * 1024;

// Rows of the given size that make up one block (at least one row).
size_t bitmap_rows_per_block(uint64_t row_bytes, uint32_t height);
