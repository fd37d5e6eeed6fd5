/*
 * Sends picture rows to a BMP or PNG writer through one row_sink. prepare_sink records the format,
 * the scale and the unscaled width, and allocates one widened row when scaling. open_row_sink or
 * open_png_sink_into then starts the file, write_sink_rows or write_sink_picture hands over the
 * rows, and finish_row_sink ends it. Scaling repeats each pixel across in widen_row, and repeats
 * each row by passing the widened row scale times with a zero stride.
 */
#include "output/row_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_rows.h"

namespace {

// One row with each pixel repeated scale times.
void widen_row(const uint8_t* row, uint32_t width, int bytes_per_pixel, int scale, uint8_t* wide) {
    // A one-byte pixel is repeated with memset, and wider pixels copy their bytes scale times. For
    // example, width 2 at 3 bytes a pixel and scale 2 writes 12 bytes.
    if (bytes_per_pixel == 1) {
        for (uint32_t x = 0; x < width; ++x, wide += scale) std::memset(wide, row[x], scale);
        return;
    }
    for (uint32_t x = 0; x < width; ++x, row += bytes_per_pixel) {
        for (int k = 0; k < scale; ++k, wide += bytes_per_pixel)
            std::memcpy(wide, row, bytes_per_pixel);
    }
}

// The format's writer on count rows as they are written.
int write_format_rows(row_sink* sink, const uint8_t* first_row, ptrdiff_t stride, uint32_t count,
                      row_layout layout) {
    // The writer sees the scaled width, the one in the header: a 64-pixel row at scale 4 is 256
    // pixels wide.
    const uint32_t width = sink->width * static_cast<uint32_t>(sink->scale);
    const int result = sink->format == picture_format::bmp
                           ? write_bitmap_rows(sink->stream, width, sink->bit_count, first_row,
                                               stride, count, layout)
                           : write_png_rows(sink->png.get(), first_row, stride, count, layout);
    // Any negative result from the writer becomes -1.
    return result < 0 ? -1 : 0;
}

}  // namespace

bool row_sink_fits(picture_format format, uint64_t width, uint64_t height, int bit_count) {
    // For PNG, bit_count plays no part in the check.
    if (format == picture_format::png)
        return png_size_fits(width, height);
    // The reader takes width and height as signed; data and file size are 32-bit fields.
    if (!bitmap_bit_count_supported(bit_count) || width > INT32_MAX || height > INT32_MAX)
        return false;
    const auto row_bytes =
        static_cast<uint64_t>(bitmap_row_size(static_cast<int64_t>(width), bit_count));
    // Compared by division, so that the check itself cannot overflow.
    return height == 0 || row_bytes <= (UINT32_MAX - bitmap_data_offset(bit_count)) / height;
}

namespace {

// What open_row_sink and open_png_sink_into share: the sizes and the scaled row. 0, or -1
// after one line unless quiet.
int prepare_sink(row_sink* sink, FILE* stream, picture_format format, const bitmap_header* header,
                 int scale, bool quiet) {
    sink->format = format;
    sink->stream = stream;
    sink->scale = scale;
    // header->width is already scaled, so dividing recovers the width of the given rows. The
    // result is exact only when the width is a multiple of scale.
    sink->width = header->width / static_cast<uint32_t>(scale);
    sink->bit_count = header->bit_count;
    if (scale > 1) {
        // Room for one scaled row of header->width pixels, bitmap_bytes_per_pixel bytes each,
        // which is the layout widen_row writes. At scale 1, no row is allocated.
        const size_t bytes =
            size_t{header->width} * static_cast<size_t>(bitmap_bytes_per_pixel(header->bit_count));
        sink->scaled_row.reset(static_cast<uint8_t*>(std::malloc(bytes)));
        if (sink->scaled_row == nullptr) {
            // quiet is set only by open_png_sink_into, which prints nothing.
            if (!quiet)
                std::puts("error: memory exhausted!");
            return -1;
        }
    }
    return 0;
}

}  // namespace

int open_row_sink(row_sink* sink, FILE* stream, picture_format format, const bitmap_header* header,
                  const palette_entry* palette, int scale) {
    if (prepare_sink(sink, stream, format, header, scale, false) < 0)
        return -1;
    if (format == picture_format::bmp)
        return write_bitmap_start(stream, header, palette) < 0 ? -1 : 0;
    png_row_writer* writer = nullptr;
    const int result = start_png(stream, header, palette, &writer);
    // Whatever start_png left in writer, null included, is owned by sink->png from here, so a
    // failed start is still freed by the deleter.
    sink->png.reset(writer);
    return result < 0 ? -1 : 0;
}

int open_png_sink_into(row_sink* sink, png_memory* memory, const bitmap_header* header,
                       const palette_entry* palette, int scale) {
    if (prepare_sink(sink, nullptr, picture_format::png, header, scale, true) < 0)
        return -1;
    png_row_writer* writer = nullptr;
    const int result = start_png_into(memory, header, palette, &writer);
    sink->png.reset(writer);
    return result < 0 ? -1 : 0;
}

bool row_sink_bottom_up(const row_sink* sink) {
    return sink->format == picture_format::bmp;
}

int write_sink_rows(row_sink* sink, const uint8_t* first_row, ptrdiff_t stride, uint32_t count,
                    row_layout layout) {
    // Only at scale 1 is the caller's layout passed on, which is why packed rows work at that
    // scale alone.
    if (sink->scale == 1)
        return write_format_rows(sink, first_row, stride, count, layout);
    // Each row widened once, then given to the writer scale times (a zero stride).
    const int bytes_per_pixel = bitmap_bytes_per_pixel(sink->bit_count);
    const uint8_t* row = first_row;
    // stride may be negative for a bottom-up walk. Each widened row is then written scale times in
    // the pixels layout.
    for (uint32_t i = 0; i < count; ++i, row += stride) {
        widen_row(row, sink->width, bytes_per_pixel, sink->scale, sink->scaled_row.get());
        if (write_format_rows(sink, sink->scaled_row.get(), 0, static_cast<uint32_t>(sink->scale),
                              row_layout::pixels) < 0)
            return -1;
    }
    return 0;
}

int write_sink_picture(row_sink* sink, const uint8_t* pixels, size_t row_bytes, uint32_t height) {
    if (height == 0)
        return 0;
    const auto stride = static_cast<ptrdiff_t>(row_bytes);
    // For BMP the walk starts at the last row and steps back: with height 3 and row_bytes 10, the
    // rows are taken at offsets 20, 10 and 0.
    if (row_sink_bottom_up(sink))
        return write_sink_rows(sink, pixels + static_cast<ptrdiff_t>(height - 1) * stride, -stride,
                               height);
    return write_sink_rows(sink, pixels, stride, height);
}

int finish_row_sink(row_sink* sink) {
    // A BMP has nothing left to write after its rows, while a PNG must end its compressed data.
    if (sink->format == picture_format::bmp)
        return 0;
    return finish_png(sink->png.get()) < 0 ? -1 : 0;
}
