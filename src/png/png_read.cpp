// The PNG reader for the user's pictures: any PNG that libpng reads, as the BMP picture
// read_bitmap would give for it.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bitmap/bitmap_rows.h"
#include "bitmap/picture_input.h"
#include "platform/malloc_ptr.h"
#include "png/png_file.h"
#include "png/png_guard.h"

namespace {

// Deflate codes at most 258 bytes in two bits, so compressed data expands at most 1032
// times (zlib's documented limit): a file cannot hold more pixel bytes than that.
constexpr uint64_t deflate_max_ratio = 1032;

struct png_read_job {
    // From the chunks before the pixel data.
    png_uint_32 width;
    png_uint_32 height;
    int bit_depth;
    int colour_type;
    int channels;
    bool interlaced;
    bool has_tRNS;
    png_color colours[256];
    int colour_count;
    uint8_t palette_opacity[256];  // a palette picture's tRNS, one byte per entry
    int palette_opacity_count;
    // What the rows become.
    int bit_count;      // of the equivalent BMP picture
    int decoded_bytes;  // bytes per pixel in the rows libpng hands out
    int colour_bytes;   // of them, the colour bytes; an alpha byte follows when there are fewer
    uint8_t* pixels;    // the caller's pixel buffer
    uint8_t* alpha;     // the caller's alpha plane, or null
    uint8_t* row;       // one row as libpng hands it out, before it is placed
};

void read_from_stream(png_structp png, png_bytep bytes, size_t length) {
    FILE* stream = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fread(bytes, 1, length, stream) != length)
        png_error(png, std::ferror(stream) ? "file read failed" : "file ends early");
}

void read_header_chunks(png_structp png, png_infop info, void* data) {
    auto* job = static_cast<png_read_job*>(data);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &job->width, &job->height, &job->bit_depth, &job->colour_type,
                 &interlace, nullptr, nullptr);
    job->interlaced = interlace != PNG_INTERLACE_NONE;
    job->channels = png_get_channels(png, info);
    job->has_tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
        job->colour_count = count < 256 ? count : 256;
        std::memcpy(job->colours, colours,
                    sizeof(png_color) * static_cast<size_t>(job->colour_count));
    }
    png_bytep opacity = nullptr;
    if (job->colour_type == PNG_COLOR_TYPE_PALETTE && job->has_tRNS &&
        png_get_tRNS(png, info, &opacity, &count, nullptr) != 0) {
        job->palette_opacity_count = count < 256 ? count : 256;
        std::memcpy(job->palette_opacity, opacity, static_cast<size_t>(job->palette_opacity_count));
    }
}

// Settles the equivalent BMP picture: its bit count and the layout of libpng's rows.
void choose_layout(png_read_job* job) {
    const bool alpha = (job->colour_type & PNG_COLOR_MASK_ALPHA) != 0 || job->has_tRNS;
    if (job->colour_type == PNG_COLOR_TYPE_PALETTE) {
        // BMP has no 2-bit pictures; the palette keeps its alpha in palette_opacity.
        job->bit_count = job->bit_depth == 1 ? 1 : job->bit_depth <= 4 ? 4 : 8;
        job->decoded_bytes = 1;
    } else if (job->colour_type == PNG_COLOR_TYPE_GRAY && job->bit_depth <= 8) {
        job->bit_count = 8;
        job->decoded_bytes = alpha ? 2 : 1;
    } else {
        job->bit_count = 24;
        job->decoded_bytes = alpha ? 4 : 3;
    }
    job->colour_bytes = bitmap_bytes_per_pixel(job->bit_count);
}

// True when libpng's rows carry an alpha byte after each pixel's colour bytes.
bool rows_carry_alpha(const png_read_job* job) {
    return job->decoded_bytes > job->colour_bytes;
}

// True when the picture gives an alpha plane: from an alpha channel, or a palette's tRNS.
bool gives_alpha(const png_read_job* job) {
    return rows_carry_alpha(job) || job->palette_opacity_count > 0;
}

// The bytes the read holds at most: the pixels, the alpha plane when kept, the one row
// placed at a time, and libpng's own two rows (at most 8 bytes a pixel, 16-bit RGBA).
uint64_t held_bytes(const png_read_job* job, bool keep_alpha) {
    const uint64_t pixel_count = uint64_t{job->width} * job->height;
    const uint64_t rows = uint64_t{job->width} * static_cast<uint64_t>(job->decoded_bytes + 2 * 8);
    return pixel_count * static_cast<uint64_t>(job->colour_bytes) + (keep_alpha ? pixel_count : 0) +
           rows;
}

// Reads the chunks before the pixel data and checks the sizes they give before anything is
// sized by them: the limits of a BMP picture, the bytes the read will hold, no more pixel
// bytes than the rest of the file can expand to, and the caller's own check (null: none).
// 0, or png_failed after one line.
int check_png_header(png_structp png, png_infop info, png_failure* failure, FILE* stream,
                     bool keep_alpha, const picture_check* check, png_read_job* job) {
    if (run_png_step(png, info, read_header_chunks, job) < 0) {
        std::printf("error: read_png() - %s\n", failure->reason);
        return png_failed;
    }
    choose_layout(job);
    // (The first two checks keep the products below far from 2^64.)
    if (!bitmap_size_fits(job->width, job->height, job->bit_count) ||
        held_bytes(job, keep_alpha && gives_alpha(job)) > UINT32_MAX) {
        std::printf("error: read_png() - picture size %u x %u too large\n", job->width,
                    job->height);
        return png_failed;
    }
    const long long remaining = stream_bytes_remaining(stream);
    const uint64_t file_pixel_bytes =
        uint64_t{job->height} * (uint64_t{job->width} * job->channels * job->bit_depth / 8);
    if (remaining >= 0 && file_pixel_bytes / deflate_max_ratio > static_cast<uint64_t>(remaining)) {
        std::printf("error: read_png() - picture size %u x %u too large for the file\n", job->width,
                    job->height);
        return png_failed;
    }
    if (check == nullptr)
        return 0;
    bitmap_header header{};
    make_bitmap_header(&header, job->width, job->height, static_cast<uint16_t>(job->bit_count));
    return check->accept(&header, check->context) < 0 ? png_failed : 0;
}

// Gives the job its buffers: the pixels and the alpha plane in the caller's slots, and the
// row in row_owner. 0 or png_memory_exhausted, after one line.
int allocate_png_buffers(png_read_job* job, uint8_t** pixel_slot, uint8_t** alpha_slot,
                         malloc_ptr<uint8_t>* row_owner) {
    const uint64_t pixel_count = uint64_t{job->width} * job->height;
    *pixel_slot = static_cast<uint8_t*>(
        allocate_picture_buffer(pixel_count * static_cast<uint64_t>(job->colour_bytes)));
    if (*pixel_slot == nullptr) {
        std::puts("error: memory exhaust!");
        return png_memory_exhausted;
    }
    job->pixels = *pixel_slot;
    if (alpha_slot != nullptr && gives_alpha(job)) {
        *alpha_slot = static_cast<uint8_t*>(allocate_picture_buffer(pixel_count));
        if (*alpha_slot == nullptr) {
            std::puts("error: memory exhaust!");
            return png_memory_exhausted;
        }
        job->alpha = *alpha_slot;
    }
    row_owner->reset(static_cast<uint8_t*>(
        allocate_picture_buffer(uint64_t{job->width} * static_cast<uint64_t>(job->decoded_bytes))));
    if (*row_owner == nullptr) {
        std::puts("error: memory exhaust!");
        return png_memory_exhausted;
    }
    job->row = row_owner->get();
    return 0;
}

// Places count pixels of a row as libpng hands it out into the pixel buffer and the alpha
// plane (an alpha byte is dropped where there is none): the first at (first_x, y), each next
// one step pixels to the right.
void place_row(const png_read_job* job, uint32_t count, uint32_t y, uint32_t first_x,
               uint32_t step) {
    const auto colour_bytes = static_cast<size_t>(job->colour_bytes);
    const size_t first = size_t{y} * job->width + first_x;
    uint8_t* pixels = job->pixels + first * colour_bytes;
    const uint8_t* decoded = job->row;
    if (!rows_carry_alpha(job) && step == 1) {
        std::memcpy(pixels, decoded, size_t{count} * colour_bytes);
        return;
    }
    uint8_t* alpha = job->alpha != nullptr ? job->alpha + first : nullptr;
    for (uint32_t x = 0; x < count; ++x, pixels += step * colour_bytes) {
        for (size_t i = 0; i < colour_bytes; ++i) pixels[i] = *decoded++;
        if (rows_carry_alpha(job)) {
            if (alpha != nullptr) {
                *alpha = *decoded;
                alpha += step;
            }
            ++decoded;
        }
    }
}

void read_rows(png_structp png, png_infop info, void* data) {
    auto* job = static_cast<png_read_job*>(data);
    if (job->colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
    } else {
        if (job->has_tRNS)
            png_set_tRNS_to_alpha(png);
        if (job->bit_depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_strip_16(png);
        if (job->bit_count == 24) {
            png_set_gray_to_rgb(png);
            png_set_bgr(png);
        }
    }
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{job->width} * static_cast<size_t>(job->decoded_bytes))
        png_error(png, "unexpected row layout");
    if (!job->interlaced) {
        for (png_uint_32 y = 0; y < job->height; ++y) {
            png_read_row(png, job->row, nullptr);
            place_row(job, job->width, y, 0, 1);
        }
    } else {
        // libpng's interlace handling is not asked for: it would need the whole picture as
        // libpng hands it out (alpha and all) to add each pass to. Each pass comes as a small
        // picture of its own instead, whose pixels are placed where they belong; libpng skips
        // the passes that have no pixels.
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(job->width, pass);
            const png_uint_32 rows = PNG_PASS_ROWS(job->height, pass);
            if (columns == 0 || rows == 0)
                continue;
            for (png_uint_32 y = 0; y < rows; ++y) {
                png_read_row(png, job->row, nullptr);
                place_row(job, columns, PNG_ROW_FROM_PASS_ROW(y, pass), PNG_PASS_START_COL(pass),
                          PNG_PASS_COL_OFFSET(pass));
            }
        }
    }
    png_read_end(png, nullptr);
}

// The palette of the equivalent BMP picture: the PNG's own, or grey levels.
void fill_palette(const png_read_job* job, palette_entry* palette) {
    const int entries = 1 << job->bit_count;
    std::memset(palette, 0, sizeof(palette_entry) * static_cast<size_t>(entries));
    if (job->colour_type != PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            const auto level = static_cast<uint8_t>(i);
            palette[i] = palette_entry{level, level, level, 0};
        }
        return;
    }
    const int count = job->colour_count < entries ? job->colour_count : entries;
    for (int i = 0; i < count; ++i)
        palette[i] =
            palette_entry{job->colours[i].blue, job->colours[i].green, job->colours[i].red, 0};
}

// libpng's read and info structures for the span of one read.
struct read_structs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    read_structs() = default;
    read_structs(const read_structs&) = delete;
    read_structs& operator=(const read_structs&) = delete;
    ~read_structs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Turns the pixels as read into the equivalent BMP picture: every palette index checked, a
// palette picture's alpha plane from its tRNS, the palette, the header. 0 or a png_* result,
// after one line.
int convert_png_pixels(const png_read_job* job, bitmap_header* header,
                       palette_entry** palette_slot) {
    const uint64_t pixel_count = uint64_t{job->width} * job->height;
    if (job->colour_type == PNG_COLOR_TYPE_PALETTE) {
        // libpng passes over indices beyond the palette (its own check misses some), and a
        // picture drawn with colours that do not exist has no meaning.
        const uint8_t* const begin = job->pixels;
        const uint8_t* const end = begin + pixel_count;
        const uint8_t* beyond =
            std::find_if(begin, end, [&](uint8_t index) { return index >= job->colour_count; });
        if (beyond != end) {
            std::printf("error: read_png() - palette index %d out of range (palette size %d)\n",
                        *beyond, job->colour_count);
            return png_failed;
        }
        if (job->alpha != nullptr) {
            for (uint64_t i = 0; i < pixel_count; ++i) {
                const uint8_t index = job->pixels[i];
                job->alpha[i] =
                    index < job->palette_opacity_count ? job->palette_opacity[index] : 255;
            }
        }
    }
    if (job->bit_count <= 8 && palette_slot != nullptr) {
        *palette_slot = static_cast<palette_entry*>(
            allocate_picture_buffer(sizeof(palette_entry) << job->bit_count));
        if (*palette_slot == nullptr) {
            std::puts("error: memory exhaust!");
            return png_memory_exhausted;
        }
        fill_palette(job, *palette_slot);
    }
    make_bitmap_header(header, job->width, job->height, static_cast<uint16_t>(job->bit_count));
    return 0;
}

}  // namespace

// This file is compiled only where libpng was found (png_unavailable.cpp stands in for it
// elsewhere).
int require_png_support() {
    return 0;
}

const char* png_library_versions() {
    static char versions[64];
    if (versions[0] == '\0')
        std::snprintf(versions, sizeof versions, "libpng %s, zlib %s", png_get_libpng_ver(nullptr),
                      zlibVersion());
    return versions;
}

int read_png(FILE* stream, bitmap_header* header, palette_entry** palette_slot,
             uint8_t** pixel_slot, uint8_t** alpha_slot, const picture_check* check) {
    if (pixel_slot == nullptr || *pixel_slot != nullptr ||
        (palette_slot != nullptr && *palette_slot != nullptr) ||
        (alpha_slot != nullptr && *alpha_slot != nullptr))
        return png_no_pixel_slot;
    png_failure failure{};
    read_structs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, record_png_error,
                                         ignore_png_warning);
    if (structs.png != nullptr)
        structs.info = png_create_info_struct(structs.png);
    if (structs.info == nullptr) {
        std::puts("error: memory exhaust!");
        return png_memory_exhausted;
    }
    png_set_read_fn(structs.png, stream, read_from_stream);
    // Only IHDR, PLTE, tRNS, IDAT and IEND are read. Every other chunk is passed over unread:
    // libpng would otherwise allocate (and clear) the length an ancillary chunk claims, up to
    // 2 GiB from a file of a few bytes, before finding that the data is not there.
    png_set_keep_unknown_chunks(structs.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

    png_read_job job{};
    int result = check_png_header(structs.png, structs.info, &failure, stream,
                                  alpha_slot != nullptr, check, &job);
    if (result < 0)
        return result;
    malloc_ptr<uint8_t> row;
    result = allocate_png_buffers(&job, pixel_slot, alpha_slot, &row);
    if (result < 0)
        return result;
    if (run_png_step(structs.png, structs.info, read_rows, &job) < 0) {
        std::printf("error: read_png() - %s\n", failure.reason);
        return png_failed;
    }
    return convert_png_pixels(&job, header, palette_slot);
}
