// The PNG writer: the picture write_bitmap would write, row by row through libpng.
#include <cstdio>

#include "bitmap/bitmap_rows.h"
#include "bitmap/convert.h"
#include "bitmap/picture_input.h"
#include "platform/malloc_ptr.h"
#include "png/png_file.h"
#include "png/png_guard.h"

namespace {

struct png_write_job {
    uint32_t width;
    uint32_t height;
    int bit_count;
    const palette_entry* palette;
    const uint8_t* pixels;
    const uint8_t* clear;  // null, or one byte a pixel: not 0 where the RGBA picture is clear
    uint8_t* row;          // one converted row at 1, 4 and 16 bits, or in RGBA (owned here)
    const char* stage;     // what was being written when libpng reported an error
};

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

// One 5-5-5 row (little-endian, red highest) as red, green, blue bytes, each channel widened
// as the bitmap converter widens it.
void expand_555_row(const uint8_t* pixels, uint32_t width, uint8_t* rgb) {
    for (uint32_t x = 0; x < width; ++x, pixels += 2, rgb += 3) {
        const unsigned value = pixels[0] | unsigned{pixels[1]} << 8;
        rgb[0] = widen_5bit((value >> 10) & 31);
        rgb[1] = widen_5bit((value >> 5) & 31);
        rgb[2] = widen_5bit(value & 31);
    }
}

// One row in red, green, blue and alpha: the colours write_png gives the pixels, alpha 0
// where the clear byte is not 0 and 255 elsewhere.
void expand_rgba_row(const png_write_job* job, const uint8_t* pixels, const uint8_t* clear,
                     uint8_t* rgba) {
    const palette_entry* palette = job->palette != nullptr ? job->palette : missing_palette;
    const int bytes = bitmap_bytes_per_pixel(job->bit_count);
    for (uint32_t x = 0; x < job->width; ++x, pixels += bytes, rgba += 4) {
        if (job->bit_count <= 8) {
            const palette_entry& entry = palette[pixels[0]];
            rgba[0] = entry.red;
            rgba[1] = entry.green;
            rgba[2] = entry.blue;
        } else if (job->bit_count == 16) {
            expand_555_row(pixels, 1, rgba);
        } else {
            rgba[0] = pixels[2];
            rgba[1] = pixels[1];
            rgba[2] = pixels[0];
        }
        rgba[3] = clear[x] != 0 ? 0 : 255;
    }
}

void write_picture(png_structp png, png_infop info, void* data) {
    auto* job = static_cast<png_write_job*>(data);
    const int bit_count = job->bit_count;
    const bool rgba = job->clear != nullptr;
    const bool indexed = bit_count <= 8 && !rgba;
    job->stage = "header";
    // Level 7 and 64 KiB chunks of pixel data: every picture measured came out no larger than
    // Pillow's default encoder makes it (zlib's level 6 left some a little larger). The
    // filters stay libpng's choice: none for palette pictures, adaptive for RGB.
    png_set_compression_level(png, 7);
    png_set_compression_buffer_size(png, 64 * 1024);
    png_set_IHDR(png, info, job->width, job->height, indexed ? bit_count : 8,
                 rgba      ? PNG_COLOR_TYPE_RGBA
                 : indexed ? PNG_COLOR_TYPE_PALETTE
                           : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // As many entries as the BMP holds; libpng keeps its own copy.
        const palette_entry* palette = job->palette != nullptr ? job->palette : missing_palette;
        png_color colours[256];
        const int entries = 1 << bit_count;
        for (int i = 0; i < entries; ++i)
            colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
        png_set_PLTE(png, info, colours, entries);
    }
    png_write_info(png, info);
    // The pixel bytes of 24 and 32 bits go out as they are: libpng puts red first and drops
    // the unused fourth byte.
    if (!rgba && bit_count >= 24)
        png_set_bgr(png);
    if (!rgba && bit_count == 32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);

    job->stage = "data";
    const size_t memory_row_bytes =
        size_t{job->width} * static_cast<size_t>(bitmap_bytes_per_pixel(bit_count));
    const uint8_t* pixels = job->pixels;
    for (uint32_t y = 0; y < job->height; ++y, pixels += memory_row_bytes) {
        if (rgba) {
            expand_rgba_row(job, pixels, job->clear + size_t{y} * job->width, job->row);
            png_write_row(png, job->row);
        } else if (bit_count == 1 || bit_count == 4) {
            pack_bitmap_row(pixels, job->width, bit_count, job->row);
            png_write_row(png, job->row);
        } else if (bit_count == 16) {
            expand_555_row(pixels, job->width, job->row);
            png_write_row(png, job->row);
        } else {
            png_write_row(png, pixels);
        }
    }
    png_write_end(png, nullptr);
}

// write_png, and with a clear plane write_png_rgba.
int write_png_job(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                  const uint8_t* pixels, const uint8_t* clear) {
    const int bit_count = header->bit_count;
    if (!bitmap_bit_count_supported(bit_count)) {
        std::printf("error: write_png() - unsupported bit count %d\n", bit_count);
        return png_failed;
    }
    // 1 and 4 bits are packed as in a BMP row (whose padding libpng does not read), 16 bits
    // widen to three bytes a pixel, RGBA has four.
    const uint64_t row_bytes =
        clear != nullptr  ? 4 * uint64_t{header->width}
        : bit_count == 16 ? 3 * uint64_t{header->width}
        : bit_count < 8   ? static_cast<uint64_t>(bitmap_row_size(header->width, bit_count))
                          : 0;
    malloc_ptr<uint8_t> row;
    if (row_bytes != 0) {
        row.reset(static_cast<uint8_t*>(allocate_picture_buffer(row_bytes)));
        if (!row) {
            std::puts("error: memory exhaust!");
            return png_memory_exhausted;
        }
    }

    png_failure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, record_png_error,
                                              ignore_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::puts("error: memory exhaust!");
        return png_memory_exhausted;
    }
    png_set_write_fn(png, stream, write_to_stream, flush_stream);
    png_write_job job{header->width, header->height, bit_count, palette,
                      pixels,        clear,          row.get(), "header"};
    const int result = run_png_step(png, info, write_picture, &job);
    png_destroy_write_struct(&png, &info);
    if (result < 0) {
        std::printf("error: write_png() - can't write PNG %s: %s\n", job.stage, failure.reason);
        return png_failed;
    }
    return 0;
}

}  // namespace

int write_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
              const uint8_t* pixels) {
    return write_png_job(stream, header, palette, pixels, nullptr);
}

int write_png_rgba(FILE* stream, const bitmap_header* header, const palette_entry* palette,
                   const uint8_t* pixels, const uint8_t* clear) {
    return write_png_job(stream, header, palette, pixels, clear);
}
