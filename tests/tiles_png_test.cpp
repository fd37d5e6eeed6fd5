// Shape and mask sheets from PNG pictures: every colour type and depth becomes the sheet its
// rules give, transparency becomes the mask, and the grid rules of BMP pictures hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "png_fixtures.h"
#include "sha256.h"
#include "test_support.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// 32 x 20 pixels: a grid of 2 x 2 pixel tiles, wide enough for every Adam7 pass.
constexpr uint32_t width = 32;
constexpr uint32_t height = 20;

// What a picture is made of; the samples follow from it.
struct png_case {
    const char* name;
    int colour_type;
    int bit_depth;
    bool interlaced;
    bool trns;      // a tRNS chunk (palette, grey and RGB pictures)
    int bit_count;  // of the sheet
};

png_picture make_picture(const png_case& c) {
    png_picture p;
    p.width = width;
    p.height = height;
    p.bit_depth = c.bit_depth;
    p.colour_type = c.colour_type;
    p.interlaced = c.interlaced;
    const int channels = png_channels(c.colour_type);
    const uint32_t top = c.bit_depth == 16 ? 65535 : (1u << c.bit_depth) - 1;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) {
                const uint32_t v = x * 7 + y * 13 + k * 5 + x * y;
                p.samples.push_back(
                    static_cast<uint16_t>(c.bit_depth == 16 ? (v * 2557) & top : v % (top + 1)));
            }
    if (c.colour_type == 3) {
        for (uint32_t i = 0; i <= top; ++i)
            p.palette.insert(p.palette.end(),
                             {uint8_t(i * 37 + 5), uint8_t(i * 91 + 17), uint8_t(i * 53 + 101)});
        // Shorter than the palette: the entries after it are opaque.
        if (c.trns)
            for (uint32_t i = 0; i < (top + 2) / 2; ++i) p.transparency.push_back(uint8_t(i * 67));
    } else if (c.trns) {
        // The colour of one pixel of the picture, two bytes a sample as tRNS holds it.
        const size_t pixel = (size_t{2} * width + 3) * channels;
        for (int k = 0; k < channels; ++k) {
            const uint16_t s = p.samples[pixel + k];
            p.transparency.insert(p.transparency.end(), {uint8_t(s >> 8), uint8_t(s)});
        }
    }
    return p;
}

// Each pixel's red, green, blue and alpha by the reader's rules: samples of 16 bits keep
// their high byte, grey below 8 bits is scaled to 0-255, and a tRNS colour is compared with
// the samples as the file stores them.
std::vector<uint8_t> expected_rgba(const png_picture& p) {
    const int channels = png_channels(p.colour_type);
    const auto level = [&](uint16_t s) {
        return static_cast<uint8_t>(p.bit_depth == 16  ? s >> 8
                                    : p.bit_depth == 8 ? s
                                                       : s * 255 / ((1 << p.bit_depth) - 1));
    };
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < size_t{p.width} * p.height; ++i) {
        const uint16_t* s = &p.samples[i * channels];
        switch (p.colour_type) {
            case 3:
                rgba.insert(rgba.end(),
                            {p.palette[3 * s[0]], p.palette[3 * s[0] + 1], p.palette[3 * s[0] + 2],
                             s[0] < p.transparency.size() ? p.transparency[s[0]] : uint8_t{255}});
                break;
            case 0:
            case 4:
                rgba.insert(rgba.end(), {level(s[0]), level(s[0]), level(s[0])});
                break;
            default:
                rgba.insert(rgba.end(), {level(s[0]), level(s[1]), level(s[2])});
        }
        if (p.colour_type == 4 || p.colour_type == 6) {
            rgba.push_back(level(s[channels - 1]));
        } else if (p.colour_type != 3) {
            bool match = !p.transparency.empty();
            for (int k = 0; k < channels && match; ++k)
                match = p.transparency[2 * k] * 256 + p.transparency[2 * k + 1] == s[k];
            rgba.push_back(match ? 0 : 255);
        }
    }
    return rgba;
}

// The mask a picture stands for: by alpha where it has transparency, else white where white
// is nearer than black. 1 see-through, 0 opaque.
std::vector<uint8_t> expected_mask(const std::vector<uint8_t>& rgba, bool by_alpha) {
    std::vector<uint8_t> mask;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        int to_black = 0, to_white = 0;
        for (int k = 0; k < 3; ++k) {
            to_black += rgba[i + k] * rgba[i + k];
            to_white += (255 - rgba[i + k]) * (255 - rgba[i + k]);
        }
        mask.push_back(by_alpha ? rgba[i + 3] < 128 : to_white < to_black);
    }
    return mask;
}

std::vector<uint8_t> rgb_of(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
    return rgb;
}

struct read_run {
    int result;
    std::string output;
};

// Every colour type and depth PNG has, interlaced or not, with and without tRNS.
const png_case cases[] = {
    {"palette 1 bit", 3, 1, false, false, 1},
    {"palette 2 bits", 3, 2, true, false, 4},
    {"palette 4 bits, tRNS", 3, 4, false, true, 4},
    {"palette 8 bits, tRNS", 3, 8, true, true, 8},
    {"grey 1 bit, tRNS", 0, 1, false, true, 8},
    {"grey 2 bits", 0, 2, false, false, 8},
    {"grey 4 bits, tRNS", 0, 4, true, true, 8},
    {"grey 8 bits", 0, 8, true, false, 8},
    {"grey 16 bits, tRNS", 0, 16, false, true, 24},
    {"RGB 8 bits", 2, 8, false, false, 24},
    {"RGB 8 bits, tRNS", 2, 8, true, true, 24},
    {"RGB 16 bits", 2, 16, true, false, 24},
    {"grey and alpha 8 bits", 4, 8, false, false, 24},
    {"grey and alpha 16 bits", 4, 16, true, false, 24},
    {"RGBA 8 bits", 6, 8, true, false, 24},
    {"RGBA 16 bits", 6, 16, false, false, 24},
};

TEST(PngSheets, EveryColourTypeGivesItsSheetAndMask) {
    scratch_dir dir;
    for (const png_case& c : cases) {
        SCOPED_TRACE(c.name);
        const png_picture picture = make_picture(c);
        const std::vector<uint8_t> rgba = expected_rgba(picture);
        const bool transparent = c.trns || c.colour_type == 4 || c.colour_type == 6;
        // The name says BMP: the signature decides.
        const std::string path = (dir / "picture.bmp").string();
        write_file_bytes(path, encode_png(picture));

        scoped_tile_sheet shapes;
        scoped_tile_sheet shape_masks;
        read_run run{};
        run.output = capture_stdout([&] {
            run.result = read_shape_bitmap(path.c_str(), shapes.get(), 16, 10, shape_masks.get());
        });
        ASSERT_EQ(run.result, 0) << run.output;
        EXPECT_EQ(run.output, "");
        const tile_sheet* s = shapes.get();
        EXPECT_EQ(s->tile_width, 2);
        EXPECT_EQ(s->tile_height, 2);
        EXPECT_EQ(s->bit_count, c.bit_count);
        EXPECT_EQ(s->bytes_per_pixel, c.bit_count == 24 ? 3 : 1);
        EXPECT_EQ(s->palette != nullptr, c.bit_count <= 8);
        EXPECT_EQ(pixels_as_rgb(width, height, s->bit_count, s->palette, s->pixels), rgb_of(rgba));
        if (c.colour_type == 3) {
            // A palette picture keeps its indices.
            EXPECT_TRUE(std::equal(picture.samples.begin(), picture.samples.end(), s->pixels));
        }
        // Transparency, and only transparency, gives the shape picture a mask.
        const tile_sheet* m = shape_masks.get();
        ASSERT_EQ(m->pixels != nullptr, transparent);
        if (transparent) {
            EXPECT_EQ(m->bit_count, 1);
            EXPECT_EQ(m->tile_width, 2);
            EXPECT_EQ(m->tile_height, 2);
            ASSERT_NE(m->palette, nullptr);
            EXPECT_EQ(m->palette[1].blue, 255);
            EXPECT_EQ(std::vector<uint8_t>(m->pixels, m->pixels + width * height),
                      expected_mask(rgba, true));
        }

        scoped_tile_sheet masks;
        run.output = capture_stdout(
            [&] { run.result = read_mask_bitmap(path.c_str(), masks.get(), 2, 2, 16, 10); });
        ASSERT_EQ(run.result, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(masks.get()->bit_count, 1);
        EXPECT_EQ(std::vector<uint8_t>(masks.get()->pixels, masks.get()->pixels + width * height),
                  expected_mask(rgba, transparent));
    }
}

// The expectations above rest on the test's encoder and its reading of the rules: Pillow
// decodes the same files to the same pixels.
TEST(PngSheets, PillowDecodesTheTestPicturesAsExpected) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    scratch_dir dir;
    std::string command = shell_quote(python) + " " +
                          shell_quote(std::string(SOURCE_DIR) + "/tests/scripts/png_pillow.py") +
                          " rgba";
    std::string expected;
    int n = 0;
    for (const png_case& c : cases) {
        const png_picture picture = make_picture(c);
        const std::string name = std::to_string(n++) + ".png";
        write_file_bytes(dir / name, encode_png(picture));
        command += " " + name;
        const std::vector<uint8_t> rgba = expected_rgba(picture);
        expected += sha256_hex(rgba.data(), rgba.size()) + "\n";
    }
    const command_result pillow = run_command(command, dir.path());
    ASSERT_EQ(pillow.status, 0) << pillow.output;
    EXPECT_EQ(pillow.output, expected);
}

TEST(PngSheets, GridRulesAndRefusalsAreThoseOfBmpPictures) {
    scratch_dir dir;
    const auto rgba_picture = [](uint32_t w, uint32_t h) {
        png_picture p;
        p.width = w;
        p.height = h;
        p.colour_type = 6;
        p.samples.assign(size_t{w} * h * 4, 100);
        return p;
    };
    const std::string path = (dir / "picture.png").string();
    struct refusal {
        const char* name;
        std::vector<uint8_t> file;
        const char* shape_output;
        const char* mask_output;  // as a mask for a grid of 2 x 2 pixel tiles
    };
    std::vector<png_chunk> bad_crc = png_picture_chunks(rgba_picture(32, 20));
    find_png_chunk(bad_crc, "IDAT").bad_crc = true;
    const refusal refusals[] = {
        {"width not a whole number of tiles", encode_png(rgba_picture(33, 20)),
         "error: illegal shape bitmap size\n", "error: illegal mask bitmap size\n"},
        {"tiles narrower than a pixel", encode_png(rgba_picture(15, 20)),
         "error: shape bitmap is too small\n", "error: illegal mask bitmap size\n"},
        {"rows below the grid", encode_png(rgba_picture(32, 21)), "",
         "error: illegal mask bitmap size\n"},
        {"bad CRC", join_png_chunks(bad_crc), "error: read_png() - IDAT: CRC error\n",
         "error: read_png() - IDAT: CRC error\n"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        write_file_bytes(path, r.file);
        scoped_tile_sheet shapes;
        scoped_tile_sheet shape_masks;
        read_run run{};
        run.output = capture_stdout([&] {
            run.result = read_shape_bitmap(path.c_str(), shapes.get(), 16, 10, shape_masks.get());
        });
        EXPECT_EQ(run.output, r.shape_output);
        EXPECT_EQ(run.result, run.output.empty() ? 0 : -1);
        if (run.result == 0) {
            // The mask has the grid of the shapes; the row below it is not drawn.
            EXPECT_EQ(shape_masks.get()->tile_height, 2);
            EXPECT_NE(shape_masks.get()->pixels, nullptr);
        }
        scoped_tile_sheet masks;
        run.output = capture_stdout(
            [&] { run.result = read_mask_bitmap(path.c_str(), masks.get(), 2, 2, 16, 10); });
        EXPECT_EQ(run.output, r.mask_output);
        EXPECT_EQ(run.result, -1);
    }
}

// A BMP picture stays a BMP picture whatever its name, and gives no mask of its own.
TEST(PngSheets, BmpNamedPngIsReadAsBmp) {
    scratch_dir dir;
    const std::string path = (dir / "picture.png").string();
    write_file_bytes(path,
                     reference_bmp(reference_header(32, 20, 24), {}, sample_pixels(32, 20, 24, 4)));
    scoped_tile_sheet shapes;
    scoped_tile_sheet shape_masks;
    read_run run{};
    run.output = capture_stdout([&] {
        run.result = read_shape_bitmap(path.c_str(), shapes.get(), 16, 10, shape_masks.get());
    });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(shapes.get()->bit_count, 24);
    EXPECT_EQ(shape_masks.get()->pixels, nullptr);
    EXPECT_EQ(shape_masks.get()->palette, nullptr);
}

}  // namespace
