// Maps written band by band: the files are those of the whole picture drawn by the plain
// reference renderer (and scaled up pixel by pixel) and written in one piece, for every bit
// count, tile size, drawing option, scale and format; a write that fails in the middle of a
// map stops it with its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"
#include "bmp_fixtures.h"
#include "maps/map_output.h"
#include "maps/map_renderer.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "png/png_file.h"
#include "render_reference.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Sheets of 16 x 10 tiles at one bit count: shape bytes valid for it (indices below 2^bits
// up to 8 bits), a mask with about a third of its pixels see-through, and a palette.
struct sheets {
    std::vector<uint8_t> shape_pixels;
    std::vector<uint8_t> mask_pixels;
    std::vector<palette_entry> palette;
    tile_sheet shapes{};
    tile_sheet masks{};
};

void make_sheets(sheets* s, int tile_width, int tile_height, int bit_count, std::mt19937* random) {
    const int bytes_per_pixel = bitmap_bytes_per_pixel(bit_count);
    const size_t row_pixels = size_t{16} * tile_width;
    s->shape_pixels.resize(row_pixels * 10 * tile_height * bytes_per_pixel);
    s->mask_pixels.resize(row_pixels * 10 * tile_height);
    // Each tile a few bands of colour, the way tile art compresses, so that the PNG files
    // stay quick to make; the mask's see-through pixels in diagonal stripes.
    const int values = bit_count <= 8 ? 1 << bit_count : 256;
    const int shift = static_cast<int>((*random)() % 64);
    for (size_t y = 0; y < 10 * size_t(tile_height); ++y) {
        for (size_t x = 0; x < row_pixels; ++x) {
            const size_t p = y * row_pixels + x;
            const int tile = static_cast<int>((y / tile_height) * 16 + x / tile_width);
            const int v = (tile * 7 + static_cast<int>(y % tile_height) / 2 + shift) % values;
            for (int k = 0; k < bytes_per_pixel; ++k)
                s->shape_pixels[p * bytes_per_pixel + k] = static_cast<uint8_t>(v + k * 85);
            s->mask_pixels[p] = (x + 2 * y + static_cast<size_t>(shift)) % 5 < 2 ? 1 : 0;
        }
    }
    if (bit_count <= 8)
        s->palette = sample_palette(bit_count);
    s->shapes = tile_sheet{tile_width,
                           tile_height,
                           16,
                           10,
                           bit_count,
                           bytes_per_pixel,
                           s->shape_pixels.data(),
                           s->palette.empty() ? nullptr : s->palette.data()};
    s->masks = tile_sheet{tile_width, tile_height, 16, 10, 1, 1, s->mask_pixels.data(), nullptr};
}

// A map with every kind of cell: planet tiles, shores, tiles without pictures, figures on
// the grid, off it and crowded, and a figure on tile 4.
map_record random_record(std::mt19937* random) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(*random);
    };
    map_record record{};
    for (uint8_t& t : record.tiles) {
        const int kind = pick(0, 9);
        t = static_cast<uint8_t>(kind < 4 ? pick(0, 12) : kind < 7 ? pick(100, 114) : pick(0, 255));
    }
    for (int i = 0; i < 64; ++i) {
        uint8_t* e = record.npcs + i * 8;
        e[0] = static_cast<uint8_t>(pick(0, 9) == 0 ? pick(64, 255) : pick(0, 7) * 9);
        e[1] = static_cast<uint8_t>(pick(0, 7) * 9);
        e[4] = static_cast<uint8_t>(pick(0, 5) == 0 ? 0 : pick(1, 255));
    }
    return record;
}

// The picture (rows from the top) with each pixel made a scale x scale square.
std::vector<uint8_t> scale_up(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                              int bytes_per_pixel, int scale) {
    std::vector<uint8_t> scaled;
    for (uint32_t y = 0; y < height * scale; ++y) {
        for (uint32_t x = 0; x < width * scale; ++x) {
            const size_t at = (size_t{y / scale} * width + x / scale) * bytes_per_pixel;
            scaled.insert(scaled.end(), pixels.begin() + at, pixels.begin() + at + bytes_per_pixel);
        }
    }
    return scaled;
}

// The whole picture (64 x 64 tiles, times the scale) written in one piece by the format's
// own writer.
std::vector<uint8_t> whole_picture_file(const fs::path& path, picture_format format,
                                        const tile_sheet& shapes,
                                        const std::vector<uint8_t>& pixels, int scale = 1) {
    bitmap_header header;
    EXPECT_EQ(make_bitmap_header(&header, 64u * shapes.tile_width * scale,
                                 64u * shapes.tile_height * scale,
                                 static_cast<uint16_t>(shapes.bit_count)),
              0);
    scoped_file file(std::fopen(path.c_str(), "wb"));
    EXPECT_NE(file.get(), nullptr);
    const int result = format == picture_format::bmp
                           ? write_bitmap(file.get(), &header, shapes.palette, pixels.data())
                           : write_png(file.get(), &header, shapes.palette, pixels.data());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(file.close());
    return read_file_bytes(path);
}

struct tile_size {
    int width;
    int height;
};

TEST(BandedOutput, FilesEqualTheWholePictureWrittenInOnePiece) {
    // 5 x 3 tiles: rows of 320 pixels, bands of 3 rows, 1-bit rows of 40 bytes.
    const tile_size sizes[] = {{5, 3}, {1, 1}, {3, 5}, {2, 7}, {6, 2}};
    const map_entry entry{4, 1, 0, -1, 144, 1, "test.bmp", "Test"};  // doors, planets, Pluto
    std::mt19937 random(2024);
    const map_record record = random_record(&random);
    scratch_dir dir;
    for (const tile_size& size : sizes) {
        for (int bit_count : {1, 4, 8, 16, 24, 32}) {
            sheets s;
            make_sheets(&s, size.width, size.height, bit_count, &random);
            const image_buffer picture{64u * size.width, 64u * size.height, bit_count, 0,
                                       nullptr,          s.shapes.palette};
            std::vector<uint8_t> band(map_band_bytes(&s.shapes));
            const tile_sheet no_mask{};
            for (int flags = 0; flags < 16; ++flags) {
                const draw_options options{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
                const tile_sheet* masks = (flags & 8) != 0 ? &no_mask : &s.masks;
                const std::vector<uint8_t> pixels =
                    render_reference(s.shapes, *masks, entry, record, options);
                // 4-bit tiles of even width are also drawn from their packed form, as the
                // run draws them.
                packed_tiles packed;
                const bool packable = pack_map_tiles(&packed, &s.shapes, masks);
                ASSERT_EQ(packable, bit_count == 4 && size.width % 2 == 0);
                map_drawing drawings[2];
                prepare_map_drawing(&drawings[0], &s.shapes, masks, &entry, &record, &options);
                prepare_map_drawing(&drawings[1], &s.shapes, masks, &entry, &record, &options,
                                    &packed);
                for (int form = 0; form < (packable ? 4 : 2); ++form) {
                    const map_drawing& drawing = drawings[form / 2];
                    const picture_format format =
                        form % 2 == 0 ? picture_format::bmp : picture_format::png;
                    const std::string what = std::to_string(size.width) + "x" +
                                             std::to_string(size.height) + " tiles, " +
                                             std::to_string(bit_count) + " bits, flags " +
                                             std::to_string(flags) +
                                             (format == picture_format::bmp ? ", BMP" : ", PNG") +
                                             (form >= 2 ? ", packed tiles" : "");
                    SCOPED_TRACE(what);
                    const fs::path banded = dir / "banded";
                    const output_options output{format, true};
                    ASSERT_EQ(
                        write_map_file(banded.c_str(), &drawing, &picture, band.data(), &output),
                        0);
                    const std::vector<uint8_t> file = read_file_bytes(banded);
                    ASSERT_EQ(file, whole_picture_file(dir / "whole", format, s.shapes, pixels));
                    // And the BMP as the tests' own encoder lays it out.
                    if (format == picture_format::bmp) {
                        ASSERT_EQ(file, reference_bmp(reference_header(picture.width,
                                                                       picture.height, bit_count),
                                                      s.palette, pixels));
                    }
                }
            }
        }
    }
}

// Scales 1, 2 and 3: each pixel repeated across and each row repeated, as the reference
// picture scaled up pixel by pixel, in both formats.
TEST(BandedOutput, ScaledFilesEqualTheReferenceScaledUp) {
    const tile_size sizes[] = {{5, 3}, {1, 1}, {3, 2}};
    const map_entry entry{2, 1, 0, -1, 128, 0, "test.bmp", "Test"};
    std::mt19937 random(77);
    const map_record record = random_record(&random);
    const draw_options options{true, false, false};
    scratch_dir dir;
    for (const tile_size& size : sizes) {
        for (int bit_count : {1, 4, 8, 16, 24, 32}) {
            sheets s;
            make_sheets(&s, size.width, size.height, bit_count, &random);
            const uint32_t width = 64u * size.width, height = 64u * size.height;
            const image_buffer picture{width, height, bit_count, 0, nullptr, s.shapes.palette};
            std::vector<uint8_t> band(map_band_bytes(&s.shapes));
            const std::vector<uint8_t> pixels =
                render_reference(s.shapes, s.masks, entry, record, options);
            map_drawing drawing;
            prepare_map_drawing(&drawing, &s.shapes, &s.masks, &entry, &record, &options);
            for (int scale : {1, 2, 3}) {
                const std::vector<uint8_t> scaled =
                    scale_up(pixels, width, height, s.shapes.bytes_per_pixel, scale);
                for (picture_format format : {picture_format::bmp, picture_format::png}) {
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 " tiles, " + std::to_string(bit_count) + " bits, scale " +
                                 std::to_string(scale) +
                                 (format == picture_format::bmp ? ", BMP" : ", PNG"));
                    const fs::path banded = dir / "banded";
                    const output_options output{format, true, scale};
                    ASSERT_EQ(
                        write_map_file(banded.c_str(), &drawing, &picture, band.data(), &output),
                        0);
                    const std::vector<uint8_t> file = read_file_bytes(banded);
                    ASSERT_EQ(file,
                              whole_picture_file(dir / "whole", format, s.shapes, scaled, scale));
                    // A PNG made in memory, as the run's second thread makes one, is the
                    // same file.
                    if (format == picture_format::png) {
                        png_memory memory{};
                        const std::atomic<bool> stop{false};
                        EXPECT_EQ(draw_map_png_into(&memory, &drawing, &picture, band.data(), scale,
                                                    &stop),
                                  0);
                        EXPECT_EQ(std::vector<uint8_t>(memory.bytes, memory.bytes + memory.size),
                                  file);
                        std::free(memory.bytes);
                    }
                    if (format == picture_format::bmp) {
                        ASSERT_EQ(file, reference_bmp(reference_header(width * scale,
                                                                       height * scale, bit_count),
                                                      s.palette, scaled));
                    }
                }
            }
        }
    }
}

// A full device: the first band that reaches it fails; the map's lines are printed, the
// writer's and the file's, and (under the sanitizers) nothing stays allocated.
TEST(BandedOutput, WriteFailingInTheMiddleOfAMapStopsIt) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::mt19937 random(7);
    sheets s;
    make_sheets(&s, 32, 32, 8, &random);
    // Noise that does not compress, so that the PNG's data reaches the device while the
    // map's bands are still being written.
    for (uint8_t& byte : s.shape_pixels) byte = static_cast<uint8_t>(random());
    const map_entry entry{-1, 1, 0, -1, 0, 0, "test.bmp", "Test"};
    const map_record record = random_record(&random);
    const draw_options options{};
    map_drawing drawing;
    prepare_map_drawing(&drawing, &s.shapes, &s.masks, &entry, &record, &options);
    const image_buffer picture{2048, 2048, 8, 0, nullptr, s.shapes.palette};
    std::vector<uint8_t> band(map_band_bytes(&s.shapes));
    const struct {
        picture_format format;
        const char* printed;
    } cases[] = {
        {picture_format::bmp,
         "error: write_bitmap() - can't write bitmap data\nerror: write bitmap '/dev/full'\n"},
        {picture_format::png,
         "error: write_png() - can't write PNG data: file write failed\n"
         "error: write PNG '/dev/full'\n"},
    };
    for (const auto& c : cases) {
        const output_options output{c.format, true};
        int result = 0;
        EXPECT_EQ(capture_stdout([&] {
                      result =
                          write_map_file("/dev/full", &drawing, &picture, band.data(), &output);
                  }),
                  c.printed);
        EXPECT_EQ(result, -1);
    }
}

}  // namespace
