// Helpers for BMP tests: a reference encoder written independently of the bitmap module,
// streams over byte vectors, sample pixel buffers, and reading pixels back from files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "platform/scoped_file.h"
#include "test_support.h"

// Padded file row length by the textbook formula ((w * bits + 31) / 32) * 4.
uint32_t reference_row_bytes(uint32_t width, int bit_count);

// A consistent version-3 header for the picture: every length filled in.
bitmap_header reference_header(uint32_t width, uint32_t height, int bit_count);

// The 54 header bytes, "BM" first, each field little-endian in file order.
std::vector<uint8_t> reference_header_bytes(const bitmap_header& header);

// The rows of a pixel buffer (top to bottom, one byte per pixel at 1, 4 and 8 bits) as
// padded file rows, bottom row first. At 1 and 4 bits only the low bits of each byte count.
std::vector<uint8_t> reference_pixel_data(uint32_t width, uint32_t height, int bit_count,
                                          const std::vector<uint8_t>& pixels);

// A whole file: header bytes, the palette's bytes as given, then the pixel data.
std::vector<uint8_t> reference_bmp(const bitmap_header& header,
                                   const std::vector<palette_entry>& palette,
                                   const std::vector<uint8_t>& pixels);

// A deterministic pixel buffer whose values are valid for the bit count (indices below
// 2^bits at 1, 4 and 8 bits), varied enough that swapped rows or nibbles show.
std::vector<uint8_t> sample_pixels(uint32_t width, uint32_t height, int bit_count,
                                   unsigned seed = 1);
// 2^bit_count distinct entries with nonzero fourth bytes.
std::vector<palette_entry> sample_palette(int bit_count);

// A temporary binary stream holding the bytes, positioned at the start.
scoped_file stream_with_bytes(const std::vector<uint8_t>& bytes);
// Everything written to the stream so far (it is flushed and rewound first).
std::vector<uint8_t> stream_contents(FILE* stream);

// Writes a picture with write_bitmap to memory; the result of write_bitmap lands in *result.
std::vector<uint8_t> write_bitmap_bytes(const bitmap_header& header, const palette_entry* palette,
                                        const uint8_t* pixels, int* result);

// Writes a picture in the module's layout to a BMP file with write_bitmap (a test failure,
// not a result, when anything goes wrong). No palette where the vector is empty.
void write_bmp_file(const std::string& path, uint32_t width, uint32_t height, int bit_count,
                    const std::vector<palette_entry>& palette, const std::vector<uint8_t>& pixels);

// The colour of each pixel as red, green, blue bytes, from a pixel buffer in the module's
// layout (palette lookup at 1, 4 and 8 bits; 5-5-5 widened by x * 255 / 31 at 16 bits).
std::vector<uint8_t> pixels_as_rgb(uint32_t width, uint32_t height, int bit_count,
                                   const palette_entry* palette, const uint8_t* pixels);

// The little-endian 32-bit value at a byte offset of a file, read without the program's helpers.
uint32_t bytes_le32(const std::vector<uint8_t>& bytes, size_t at);
// Colour index of pixel (px, py) of a 4-bit BMP file as the program writes it.
int bmp4_pixel(const std::vector<uint8_t>& file, int px, int py);
