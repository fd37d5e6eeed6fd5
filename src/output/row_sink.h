// A picture's rows on their way into a file, in BMP or PNG, behind one interface: the
// caller hands over rows in the order the sink stores them (BMP from the bottom of the
// picture up, PNG from the top down), in the memory layout of write_bitmap; the sink scales,
// packs, pads and widens each row on its way out. A sink knows nothing of maps or paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "bitmap/bitmap_file.h"
#include "platform/malloc_ptr.h"
#include "png/png_file.h"

enum class picture_format { bmp, png };

struct png_writer_deleter {
    void operator()(png_row_writer* writer) const { free_png_writer(writer); }
};

struct row_sink {
    picture_format format;
    FILE* stream;
    uint32_t width;  // pixels of a row as given, before scaling
    int bit_count;
    int scale;  // each pixel written scale times across, each row scale times
    std::unique_ptr<png_row_writer, png_writer_deleter> png;  // PNG only
    malloc_ptr<uint8_t> scaled_row;                           // one row widened (scale > 1)
};

// Largest scale of the maps.
constexpr int largest_scale = 16;

// True when a picture of this size and bit count fits the format's fields: a BMP's 32-bit
// sizes, or the largest width and height libpng writes.
bool row_sink_fits(picture_format format, uint64_t width, uint64_t height, int bit_count);

// Starts the file on the stream: header, palette. The header describes the picture as
// written: its width and height are the given rows' multiplied by the scale (1 to
// largest_scale). 0, or -1 after the writer's line.
int open_row_sink(row_sink* sink, FILE* stream, picture_format format, const bitmap_header* header,
                  const palette_entry* palette, int scale);

// As open_row_sink for a PNG whose bytes are appended to memory (start_png_into): nothing
// is printed, a failure is only the result.
int open_png_sink_into(row_sink* sink, png_memory* memory, const bitmap_header* header,
                       const palette_entry* palette, int scale);

// True when the sink takes the rows from the bottom of the picture up.
bool row_sink_bottom_up(const row_sink* sink);

// Writes count rows in the sink's order: row i at first_row + i * stride, each row scale
// times. Rows packed as the file stores them (row_layout::packed) are taken at scale 1 only.
// 0, or -1 after the writer's line; after a failure nothing more may be written.
int write_sink_rows(row_sink* sink, const uint8_t* first_row, ptrdiff_t stride, uint32_t count,
                    row_layout layout = row_layout::pixels);

// Writes a whole picture held in memory (rows from the top, row_bytes apart). 0 or -1.
int write_sink_picture(row_sink* sink, const uint8_t* pixels, size_t row_bytes, uint32_t height);

// Ends the file (PNG: the end of the compressed data). 0, or -1 after the writer's line.
int finish_row_sink(row_sink* sink);
