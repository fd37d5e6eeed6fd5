#include "output/row_sink.h"

int open_row_sink(row_sink* sink, FILE* stream, picture_format format, const bitmap_header* header,
                  const palette_entry* palette) {
    sink->format = format;
    sink->stream = stream;
    sink->width = header->width;
    sink->bit_count = header->bit_count;
    if (format == picture_format::bmp)
        return write_bitmap_start(stream, header, palette) < 0 ? -1 : 0;
    png_row_writer* writer = nullptr;
    const int result = start_png(stream, header, palette, &writer);
    sink->png.reset(writer);
    return result < 0 ? -1 : 0;
}

bool row_sink_bottom_up(const row_sink* sink) {
    return sink->format == picture_format::bmp;
}

int write_sink_rows(row_sink* sink, const uint8_t* first_row, ptrdiff_t stride, uint32_t count) {
    const int result = sink->format == picture_format::bmp
                           ? write_bitmap_rows(sink->stream, sink->width, sink->bit_count,
                                               first_row, stride, count)
                           : write_png_rows(sink->png.get(), first_row, stride, count);
    return result < 0 ? -1 : 0;
}

int write_sink_picture(row_sink* sink, const uint8_t* pixels, size_t row_bytes, uint32_t height) {
    if (height == 0)
        return 0;
    const auto stride = static_cast<ptrdiff_t>(row_bytes);
    if (row_sink_bottom_up(sink))
        return write_sink_rows(sink, pixels + static_cast<ptrdiff_t>(height - 1) * stride, -stride,
                               height);
    return write_sink_rows(sink, pixels, stride, height);
}

int finish_row_sink(row_sink* sink) {
    if (sink->format == picture_format::bmp)
        return 0;
    return finish_png(sink->png.get()) < 0 ? -1 : 0;
}
