// The PNG writer: the picture write_bitmap would write, row by row through libpng.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_rows.h"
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
    const palette_entry* palette;  // used while the header is written
    uint8_t* row;                  // one converted row at 1, 4 and 16 bits, else null
    bool failed;
    bool quiet;  // writing into memory: a failure prints nothing
};

namespace {

void write_to_stream(png_structp png, png_bytep bytes, size_t length) {
    if (std::fwrite(bytes, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length)
        png_error(png, "file write failed");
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

// A failed flush shows in the stream's error flag, which the caller checks after closing.
void flush_stream(png_structp png) {
    std::fflush(static_cast<FILE*>(png_get_io_ptr(png)));
}

// 5-bit channels widen by repeating their high bits, as ImageMagick does when it reads a
// 16-bit BMP, and as the bitmap converter does (Pillow rounds x * 255 / 31 down instead,
// one lower in 15 of the 32 values).
uint8_t widen_5bit(unsigned x) {
    return static_cast<uint8_t>((x << 3) | (x >> 2));
}

// One 5-5-5 row (little-endian, red highest) as red, green, blue bytes.
void expand_555_row(const uint8_t* pixels, uint32_t width, uint8_t* rgb) {
    for (uint32_t x = 0; x < width; ++x, pixels += 2, rgb += 3) {
        const unsigned value = pixels[0] | unsigned{pixels[1]} << 8;
        rgb[0] = widen_5bit((value >> 10) & 31);
        rgb[1] = widen_5bit((value >> 5) & 31);
        rgb[2] = widen_5bit(value & 31);
    }
}

void write_header(png_structp png, png_infop info, void* data) {
    const auto* writer = static_cast<const png_row_writer*>(data);
    const int bit_count = writer->bit_count;
    const bool indexed = bit_count <= 8;
    // zlib's level 6 (Pillow's too) and 64 KiB chunks of pixel data: the pictures measured
    // came out no larger than Pillow's default encoder makes them (the 31 demo maps 0.99 of
    // Pillow's bytes); level 7 saved another 3 % of the bytes for a third more time. The
    // filters stay libpng's choice: none for palette pictures, adaptive for RGB.
    png_set_compression_level(png, 6);
    png_set_compression_buffer_size(png, 64 * 1024);
    png_set_IHDR(png, info, writer->width, writer->height, indexed ? bit_count : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // As many entries as the BMP holds; libpng keeps its own copy.
        static constexpr palette_entry black[256] = {};
        const palette_entry* palette = writer->palette != nullptr ? writer->palette : black;
        png_color colours[256];
        const int entries = 1 << bit_count;
        for (int i = 0; i < entries; ++i)
            colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
        png_set_PLTE(png, info, colours, entries);
    }
    png_write_info(png, info);
    // The pixel bytes of 24 and 32 bits go out as they are: libpng puts red first and drops
    // the unused fourth byte.
    if (bit_count >= 24)
        png_set_bgr(png);
    if (bit_count == 32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
}

struct row_job {
    png_row_writer* writer;
    const uint8_t* first_row;
    ptrdiff_t stride;
    uint32_t count;
};

void write_rows(png_structp png, png_infop, void* data) {
    const auto* job = static_cast<const row_job*>(data);
    const png_row_writer* writer = job->writer;
    const int bit_count = writer->bit_count;
    const uint8_t* row = job->first_row;
    for (uint32_t i = 0; i < job->count; ++i, row += job->stride) {
        if (bit_count == 1 || bit_count == 4) {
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

}  // namespace

bool png_size_fits(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= PNG_USER_WIDTH_MAX &&
           height <= PNG_USER_HEIGHT_MAX;
}

namespace {

// start_png and start_png_into: the writer's bytes go to io through write_bytes.
int start_writer(void* io, png_rw_ptr write_bytes, png_flush_ptr flush, bool quiet,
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
    writer->palette = palette;
    writer->quiet = quiet;
    // 1 and 4 bits are packed as in a BMP row (whose padding libpng does not read), 16 bits
    // widen to three bytes a pixel.
    const uint64_t row_bytes =
        bit_count == 16 ? 3 * uint64_t{header->width}
        : bit_count < 8 ? static_cast<uint64_t>(bitmap_row_size(header->width, bit_count))
                        : 0;
    if (row_bytes != 0)
        writer->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(row_bytes)));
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

}  // namespace

int start_png(FILE* stream, const bitmap_header* header, const palette_entry* palette,
              png_row_writer** writer_slot) {
    return start_writer(stream, write_to_stream, flush_stream, false, header, palette, writer_slot);
}

int start_png_into(png_memory* memory, const bitmap_header* header, const palette_entry* palette,
                   png_row_writer** writer_slot) {
    return start_writer(memory, write_to_memory, flush_nothing, true, header, palette, writer_slot);
}

int write_png_rows(png_row_writer* writer, const uint8_t* first_row, ptrdiff_t stride,
                   uint32_t count) {
    if (writer->failed)
        return png_failed;
    row_job job{writer, first_row, stride, count};
    return run_writer_step(writer, write_rows, &job, "data");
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
    png_row_writer* writer = nullptr;
    int result = start_png(stream, header, palette, &writer);
    const auto row_bytes = static_cast<ptrdiff_t>(
        size_t{header->width} * static_cast<size_t>(bitmap_bytes_per_pixel(header->bit_count)));
    if (result == 0)
        result = write_png_rows(writer, pixels, row_bytes, header->height);
    if (result == 0)
        result = finish_png(writer);
    free_png_writer(writer);
    return result;
}
