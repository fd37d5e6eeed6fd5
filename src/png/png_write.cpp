// The PNG writer: the picture write_bitmap would write, row by row through libpng, into a
// stream or into memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_rows.h"
#include "bitmap/convert.h"
#include "bitmap/picture_input.h"
#include "png/png_file.h"
#include "png/png_guard.h"

// libpng's two structs for one file, and what the rows need on their way to them. Every
// libpng call runs under run_png_step; after an error the structs are only destroyed.
struct png_row_writer {
    png_structp png;
    png_infop info;
    png_failure failure;
    uint32_t width;
    uint32_t height;
    int bit_count;
    bool rgba;                     // written as RGBA from the pixels and a clear plane
    const palette_entry* palette;  // never null (a missing palette is black)
    uint8_t* row;                  // one converted row at 1, 4 and 16 bits or in RGBA, else null
    bool failed;
    bool quiet;  // writing into memory: a failure prints nothing
};

namespace {

// What a picture of 1, 4 or 8 bits without a palette shows: black.
constexpr palette_entry missing_palette[256] = {};

void write_to_stream(png_structp png, png_bytep bytes, size_t length) {
    if (std::fwrite(bytes, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length)
        png_error(png, "file write failed");
}

// A failed flush shows in the stream's error flag, which the caller checks after closing.
void flush_stream(png_structp png) {
    std::fflush(static_cast<FILE*>(png_get_io_ptr(png)));
}

// Appends to the growing buffer; its capacity doubles, so that a picture costs few copies.
void write_to_memory(png_structp png, png_bytep bytes, size_t length) {
    auto* memory = static_cast<png_memory*>(png_get_io_ptr(png));
    if (length > memory->capacity - memory->size) {
        size_t capacity = memory->capacity < 65536 ? 65536 : memory->capacity;
        while (capacity - memory->size < length) {
            if (capacity > SIZE_MAX / 2)
                png_error(png, "memory exhausted");
            capacity *= 2;
        }
        auto* grown = static_cast<uint8_t*>(std::realloc(memory->bytes, capacity));
        if (grown == nullptr)
            png_error(png, "memory exhausted");
        memory->bytes = grown;
        memory->capacity = capacity;
    }
    std::memcpy(memory->bytes + memory->size, bytes, length);
    memory->size += length;
}

void flush_nothing(png_structp) {}

// One 5-5-5 row as red, green, blue bytes, each channel widened as the bitmap converter
// widens it.
void expand_555_row(const uint8_t* pixels, uint32_t width, uint8_t* rgb) {
    for (uint32_t x = 0; x < width; ++x, pixels += 2, rgb += 3) {
        const rgb_555 c = decode_555(pixels);
        rgb[0] = c.red;
        rgb[1] = c.green;
        rgb[2] = c.blue;
    }
}

// One row in red, green, blue and alpha: the colours write_png gives the pixels, alpha 0
// where the clear byte is not 0 and 255 elsewhere.
void expand_rgba_row(const png_row_writer* writer, const uint8_t* pixels, const uint8_t* clear,
                     uint8_t* rgba) {
    const int bytes = bitmap_bytes_per_pixel(writer->bit_count);
    for (uint32_t x = 0; x < writer->width; ++x, pixels += bytes, rgba += 4) {
        if (writer->bit_count <= 8) {
            const palette_entry& entry = writer->palette[pixels[0]];
            rgba[0] = entry.red;
            rgba[1] = entry.green;
            rgba[2] = entry.blue;
        } else if (writer->bit_count == 16) {
            expand_555_row(pixels, 1, rgba);
        } else {
            rgba[0] = pixels[2];
            rgba[1] = pixels[1];
            rgba[2] = pixels[0];
        }
        rgba[3] = clear[x] != 0 ? 0 : 255;
    }
}

void write_header(png_structp png, png_infop info, void* data) {
    const auto* writer = static_cast<const png_row_writer*>(data);
    const int bit_count = writer->bit_count;
    const bool rgba = writer->rgba;
    const bool indexed = bit_count <= 8 && !rgba;
    // zlib's level 6 (Pillow's too) and 64 KiB chunks of pixel data, chosen by the sizes and
    // times in bench/README.md. The filters stay libpng's choice: none for palette pictures,
    // adaptive for RGB.
    png_set_compression_level(png, 6);
    png_set_compression_buffer_size(png, 64 * 1024);
    png_set_IHDR(png, info, writer->width, writer->height, indexed ? bit_count : 8,
                 rgba      ? PNG_COLOR_TYPE_RGBA
                 : indexed ? PNG_COLOR_TYPE_PALETTE
                           : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // As many entries as the BMP holds; libpng keeps its own copy.
        png_color colours[256];
        const int entries = 1 << bit_count;
        for (int i = 0; i < entries; ++i) {
            const palette_entry& entry = writer->palette[i];
            colours[i] = png_color{entry.red, entry.green, entry.blue};
        }
        png_set_PLTE(png, info, colours, entries);
    }
    png_write_info(png, info);
    // The pixel bytes of 24 and 32 bits go out as they are: libpng puts red first and drops
    // the unused fourth byte.
    if (!rgba && bit_count >= 24)
        png_set_bgr(png);
    if (!rgba && bit_count == 32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
}

struct row_job {
    png_row_writer* writer;
    const uint8_t* first_row;
    ptrdiff_t stride;
    const uint8_t* first_clear;  // RGBA only: the clear plane's row of first_row
    uint32_t count;
    row_layout layout;
};

void write_rows(png_structp png, png_infop, void* data) {
    const auto* job = static_cast<const row_job*>(data);
    const png_row_writer* writer = job->writer;
    const int bit_count = writer->bit_count;
    const uint8_t* row = job->first_row;
    const uint8_t* clear = job->first_clear;
    for (uint32_t i = 0; i < job->count; ++i, row += job->stride) {
        if (writer->rgba) {
            expand_rgba_row(writer, row, clear, writer->row);
            clear += writer->width;
            png_write_row(png, writer->row);
        } else if ((bit_count == 1 || bit_count == 4) && job->layout == row_layout::pixels) {
            pack_bitmap_row(row, writer->width, bit_count, writer->row);
            png_write_row(png, writer->row);
        } else if (bit_count == 16) {
            expand_555_row(row, writer->width, writer->row);
            png_write_row(png, writer->row);
        } else {
            png_write_row(png, row);
        }
    }
}

void write_end(png_structp png, png_infop, void*) {
    png_write_end(png, nullptr);
}

// Runs one step; after libpng's error, prints the line and marks the writer failed.
int run_writer_step(png_row_writer* writer, png_step step, void* job, const char* stage) {
    if (run_png_step(writer->png, writer->info, step, job) == 0)
        return 0;
    writer->failed = true;
    if (!writer->quiet)
        std::printf("error: write_png() - can't write PNG %s: %s\n", stage, writer->failure.reason);
    return png_failed;
}

// Every way to start a writer: its bytes go to io through write_bytes; rgba makes an RGBA
// picture of the pixels and a clear plane.
int start_writer(void* io, png_rw_ptr write_bytes, png_flush_ptr flush, bool quiet, bool rgba,
                 const bitmap_header* header, const palette_entry* palette,
                 png_row_writer** writer_slot) {
    *writer_slot = nullptr;
    const int bit_count = header->bit_count;
    if (!bitmap_bit_count_supported(bit_count)) {
        if (!quiet)
            std::printf("error: write_png() - unsupported bit count %d\n", bit_count);
        return png_failed;
    }
    auto* writer = static_cast<png_row_writer*>(std::calloc(1, sizeof(png_row_writer)));
    if (writer == nullptr) {
        if (!quiet)
            std::puts("error: memory exhaust!");
        return png_memory_exhausted;
    }
    // From here on free_png_writer releases what there is.
    *writer_slot = writer;
    writer->width = header->width;
    writer->height = header->height;
    writer->bit_count = bit_count;
    writer->rgba = rgba;
    writer->palette = palette != nullptr ? palette : missing_palette;
    writer->quiet = quiet;
    // 1 and 4 bits are packed as in a BMP row (whose padding libpng does not read), 16 bits
    // widen to three bytes a pixel, RGBA has four.
    const uint64_t row_bytes =
        rgba              ? 4 * uint64_t{header->width}
        : bit_count == 16 ? 3 * uint64_t{header->width}
        : bit_count < 8   ? static_cast<uint64_t>(bitmap_row_size(header->width, bit_count))
                          : 0;
    if (row_bytes != 0)
        writer->row = static_cast<uint8_t*>(allocate_picture_buffer(row_bytes));
    writer->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer->failure, record_png_error,
                                          ignore_png_warning);
    writer->info = writer->png != nullptr ? png_create_info_struct(writer->png) : nullptr;
    if ((row_bytes != 0 && writer->row == nullptr) || writer->info == nullptr) {
        writer->failed = true;
        if (!quiet)
            std::puts("error: memory exhaust!");
        return png_memory_exhausted;
    }
    png_set_write_fn(writer->png, io, write_bytes, flush);
    return run_writer_step(writer, write_header, writer, "header");
}

int write_row_job(png_row_writer* writer, row_job* job) {
    if (writer->failed)
        return png_failed;
    return run_writer_step(writer, write_rows, job, "data");
}

// write_png, and with a clear plane write_png_rgba: the whole picture from the top.
int write_whole_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                    const uint8_t* pixels, const uint8_t* clear) {
    png_row_writer* writer = nullptr;
    int result = start_writer(stream, write_to_stream, flush_stream, false, clear != nullptr,
                              header, palette, &writer);
    const auto row_bytes = static_cast<ptrdiff_t>(
        size_t{header->width} * static_cast<size_t>(bitmap_bytes_per_pixel(header->bit_count)));
    row_job job{writer, pixels, row_bytes, clear, header->height, row_layout::pixels};
    if (result == 0)
        result = write_row_job(writer, &job);
    if (result == 0)
        result = finish_png(writer);
    free_png_writer(writer);
    return result;
}

}  // namespace

bool png_size_fits(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= PNG_USER_WIDTH_MAX &&
           height <= PNG_USER_HEIGHT_MAX;
}

int start_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
              png_row_writer** writer_slot) {
    return start_writer(stream, write_to_stream, flush_stream, false, false, header, palette,
                        writer_slot);
}

int start_png_into(png_memory* memory, const bitmap_header* header, const palette_entry* palette,
                   png_row_writer** writer_slot) {
    return start_writer(memory, write_to_memory, flush_nothing, true, false, header, palette,
                        writer_slot);
}

int write_png_rows(png_row_writer* writer, const uint8_t* first_row, ptrdiff_t stride,
                   uint32_t count, row_layout layout) {
    row_job job{writer, first_row, stride, nullptr, count, layout};
    return write_row_job(writer, &job);
}

int finish_png(png_row_writer* writer) {
    if (writer->failed)
        return png_failed;
    return run_writer_step(writer, write_end, nullptr, "data");
}

void free_png_writer(png_row_writer* writer) {
    if (writer == nullptr)
        return;
    png_destroy_write_struct(&writer->png, &writer->info);
    std::free(writer->row);
    std::free(writer);
}

int write_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
              const uint8_t* pixels) {
    return write_whole_png(stream, header, palette, pixels, nullptr);
}

int write_png_rgba(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                   const uint8_t* pixels, const uint8_t* clear) {
    return write_whole_png(stream, header, palette, pixels, clear);
}
