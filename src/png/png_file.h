// PNG pictures through libpng: the writer, a sibling of write_bitmap, and the reader of the
// user's pictures, which gives its callers the same shape as read_bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bitmap/bitmap_file.h"
#include "bitmap/picture_input.h"

// Results of the PNG operations.
constexpr int png_failed = -1;            // libpng's error, a refused size or bit count
constexpr int png_memory_exhausted = -2;  // a buffer could not be allocated
constexpr int png_no_pixel_slot = -3;     // read_png was given no empty place for the pixels

constexpr size_t png_signature_length = 8;

// 0 in a build with libpng; in one without it (when CMake did not find it), -1 after printing
// "error: this build has no PNG support", the line that read_png and write_png then print too.
int require_png_support();

// The libraries behind the PNG support, as the program runs with them ("libpng 1.6.39, zlib
// 1.2.13"), or null in a build without libpng.
const char* png_library_versions();

// True when the bytes start with the eight bytes every PNG file starts with.
bool is_png_signature(const uint8_t* bytes, size_t length);

// True when the stream's next bytes are a PNG signature; the position is left as it was.
bool stream_is_png(FILE* stream);
// True when the path names a regular file that starts with a PNG signature; false otherwise
// (the picture's reader then says why it cannot be read).
bool file_is_png(const char* path);

// Writes the picture that write_bitmap would write from the same arguments, as a PNG:
// pixels in write_bitmap's layout (rows from the top; one byte per pixel at 1, 4 and 8 bits;
// 5-5-5 little-endian at 16; blue, green, red at 24; blue, green, red, unused at 32).
// 1, 4 and 8 bits become a palette PNG of that depth with 2^bits entries (a missing palette
// is all black), 16, 24 and 32 bits become 8-bit RGB. 0 or a png_* result, after one line.
int write_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
              const uint8_t* pixels);

// The same picture with a see-through part, as an 8-bit RGBA PNG: the colours write_png
// gives the pixels, alpha 0 where the clear plane (one byte a pixel, rows from the top, as
// wide and high as the picture) is not 0, and 255 elsewhere. 0 or a png_* result, after one
// line.
int write_png_rgba(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                   const uint8_t* pixels, const uint8_t* clear);

// The same picture written as it comes, a band of rows at a time, without a picture in
// memory: start_png writes the header and sets up libpng, write_png_rows takes rows in
// write_png's layout or packed as the file stores them (row i at first_row + i * stride; a
// zero stride repeats one row), top row first, and finish_png ends the file. *writer_slot receives
// a writer, which belongs to the caller (free_png_writer) even when start_png fails. After a
// failure the writer takes nothing more. Each returns 0 or a png_* result, after one line.
struct png_row_writer;
// True when libpng writes a picture of this width and height (both 1 up to its limit).
bool png_size_fits(uint64_t width, uint64_t height);
int start_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
              png_row_writer** writer_slot);

// A PNG file's bytes in memory, in a buffer from malloc that grows as they come (the owner
// frees bytes); size counts the bytes written.
struct png_memory {
    uint8_t* bytes;
    size_t size;
    size_t capacity;
};
// As start_png, the file's bytes appended to memory instead of a stream, for a picture made
// on another thread than the one that prints: this writer prints nothing, a failure is only
// its result.
int start_png_into(png_memory* memory, const bitmap_header* header, const palette_entry* palette,
                   png_row_writer** writer_slot);
int write_png_rows(png_row_writer* writer, const uint8_t* first_row, ptrdiff_t stride,
                   uint32_t count, row_layout layout = row_layout::pixels);
int finish_png(png_row_writer* writer);
void free_png_writer(png_row_writer* writer);

// Reads a whole PNG file, signature first, into what read_bitmap gives for the equivalent
// uncompressed BMP: the header of that BMP, a palette of 2^bits entries (1, 4 and 8 bits)
// and the pixels in write_bitmap's layout. Palette pictures keep their indices and palette
// (2-bit indices become 4-bit), grey up to 8 bits becomes 8 bits with a grey palette,
// everything else 24 bits (16-bit samples keep their high byte).
// The slots must hold null; they receive malloc'd buffers, which belong to the caller even
// when a later step fails. A null palette_slot or alpha_slot skips that part. The alpha
// plane (one byte per pixel, 255 opaque) comes from an alpha channel or a tRNS chunk; for
// a picture with neither, *alpha_slot stays null. Sizes are checked from the header before
// any buffer is made: against the limits of a BMP picture, the bytes the read holds (pixels,
// alpha plane and a few rows; an interlaced picture needs no second copy), the length of the
// rest of the file, and check when given. 0 or a png_* result, after one line.
int read_png(FILE* stream, bitmap_header* header, palette_entry** palette_slot,
             uint8_t** pixel_slot, uint8_t** alpha_slot, const picture_check* check = nullptr);
