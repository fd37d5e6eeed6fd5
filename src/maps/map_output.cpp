#include "maps/map_output.h"

#include <cstdint>
#include <cstdio>

#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"
#include "output/output_file.h"

namespace {

// Writes the picture's rows into the open sink. 0, or -1 after the sink's line.
using rows_writer = int (*)(row_sink* sink, const void* job);

// The header of the picture as written (scaled). 0, or -1 (nothing printed) when it has
// none.
int make_picture_header(const image_buffer* picture, int scale, bitmap_header* header) {
    const uint64_t width = uint64_t{picture->width} * static_cast<uint64_t>(scale);
    const uint64_t height = uint64_t{picture->height} * static_cast<uint64_t>(scale);
    const bool fits = picture->bit_count >= 0 && picture->bit_count <= UINT16_MAX &&
                      width <= UINT32_MAX && height <= UINT32_MAX;
    if (!fits ||
        make_bitmap_header(header, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           static_cast<uint16_t>(picture->bit_count)) < 0) {
        return -1;
    }
    return 0;
}

const char* kind_of(picture_format format) {
    return format == picture_format::png ? "PNG" : "bitmap";
}

struct picture_job {
    const bitmap_header* header;
    const palette_entry* palette;
    const output_options* options;
    rows_writer write_rows;
    const void* rows;
};

// A picture through a sink: header, rows, end.
int write_picture_body(FILE* file, const void* data) {
    const auto* job = static_cast<const picture_job*>(data);
    row_sink sink{};
    if (open_row_sink(&sink, file, job->options->format, job->header, job->palette,
                      job->options->scale) < 0 ||
        job->write_rows(&sink, job->rows) < 0) {
        return -1;
    }
    return finish_row_sink(&sink);
}

int write_picture_file(const char* path, const image_buffer* picture, const output_options* options,
                       rows_writer write_rows, const void* rows) {
    bitmap_header header;
    if (make_picture_header(picture, options->scale, &header) < 0) {
        std::puts("error: create bitmap header");
        return -1;
    }
    const picture_job job{&header, picture->palette, options, write_rows, rows};
    return write_output_file(path, options->overwrite, kind_of(options->format), write_picture_body,
                             &job);
}

int write_whole_picture(row_sink* sink, const void* job) {
    const auto* image = static_cast<const image_buffer*>(job);
    const size_t row_bytes =
        size_t{image->width} * static_cast<size_t>(bitmap_bytes_per_pixel(image->bit_count));
    return write_sink_picture(sink, image->pixels, row_bytes, image->height);
}

struct map_job {
    const map_drawing* drawing;
    uint8_t* band_pixels;
    const std::atomic<bool>* stop;  // or null
    const band_progress* progress;  // or null
};

// Each band is drawn with its rows in the order the sink stores them, so that the band
// goes out as it lies in memory; from packed tiles, when the drawing has them and the rows
// are not scaled, already packed as the file stores them.
int write_map_bands(row_sink* sink, const void* data) {
    const auto* job = static_cast<const map_job*>(data);
    const map_drawing* drawing = job->drawing;
    const bool packed = drawing->packed != nullptr && sink->scale == 1;
    const auto layout = packed ? row_layout::packed : row_layout::pixels;
    const auto draw = packed ? draw_map_band_packed : draw_map_band;
    const auto stride = static_cast<ptrdiff_t>(packed ? map_packed_row_bytes(drawing->shapes)
                                                      : map_row_bytes(drawing->shapes));
    const int rows = drawing->shapes->tile_height;
    const bool bottom_up = row_sink_bottom_up(sink);
    uint8_t* band_top = bottom_up ? job->band_pixels + (rows - 1) * stride : job->band_pixels;
    for (int i = 0; i < map_rows; ++i) {
        if (job->stop != nullptr && *job->stop)
            return -1;
        const int band = bottom_up ? map_rows - 1 - i : i;
        draw(drawing, band, band_top, bottom_up ? -stride : stride);
        if (write_sink_rows(sink, job->band_pixels, stride, static_cast<uint32_t>(rows), layout) <
            0)
            return -1;
        if (job->progress != nullptr)
            job->progress->band_written(job->progress->context, i + 1);
    }
    return 0;
}

}  // namespace

int write_sheet_picture(const char* path, const image_buffer* image,
                        const output_options* options) {
    return write_picture_file(path, image, options, write_whole_picture, image);
}

int write_map_file(const char* path, const map_drawing* drawing, const image_buffer* picture,
                   uint8_t* band_pixels, const output_options* options,
                   const band_progress* progress) {
    const map_job job{drawing, band_pixels, nullptr, progress};
    return write_picture_file(path, picture, options, write_map_bands, &job);
}

int draw_map_png_into(png_memory* memory, const map_drawing* drawing, const image_buffer* picture,
                      uint8_t* band_pixels, int scale, const std::atomic<bool>* stop) {
    memory->size = 0;
    bitmap_header header;
    if (make_picture_header(picture, scale, &header) < 0)
        return -1;
    const map_job job{drawing, band_pixels, stop, nullptr};
    row_sink sink{};
    if (open_png_sink_into(&sink, memory, &header, picture->palette, scale) < 0 ||
        write_map_bands(&sink, &job) < 0) {
        return -1;
    }
    return finish_row_sink(&sink);
}

// A PNG made in memory, in one write; a failure gets the line of a failed PNG write.
int write_map_bytes(const char* path, const png_memory* memory, const output_options* options) {
    const output_bytes bytes{memory->bytes, memory->size,
                             "error: write_png() - can't write PNG data: file write failed"};
    return write_output_bytes(path, options->overwrite, kind_of(options->format), &bytes);
}
