// Written Tiled files as Tiled's own renderer draws them: tmxrasterizer turns a written map with
// written tilesets into exactly the pixels its layers and objects say, over Pillow-made tiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tiled/tiled_files.h"
#include "tiled_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string pillow_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_pillow.py";

// RGBA pixels, rows from the top.
struct rgba_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t* at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Each picture as Pillow decodes it, by way of a raw RGBA file beside it.
std::vector<rgba_picture> pillow_rgba(const std::string& python, const scratch_dir& dir,
                                      const std::vector<std::string>& names) {
    std::string command = shell_quote(python) + " " + shell_quote(pillow_script) + " rgba";
    for (const std::string& name : names) command += " " + shell_quote(name);
    const command_result run = run_command(command, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<rgba_picture> pictures;
    std::istringstream lines(run.output);
    for (const std::string& name : names) {
        rgba_picture picture;
        lines >> picture.width >> picture.height;
        picture.pixels = read_file_bytes(dir / (name + ".rgba"));
        EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height * 4)
            << name;
        pictures.push_back(picture);
    }
    return pictures;
}

// Lays tile gid with its top-left corner at (left, top): its pixels of alpha 255 replace what is
// there, those of alpha 0 leave it (the tilesets have no other alpha). Pixels off the picture
// are cut off.
void lay_tile(rgba_picture* picture, uint32_t gid, int left, int top, rgba_picture* tiles,
              rgba_picture* overlays, int tile_width, int tile_height) {
    if (gid == 0)
        return;
    rgba_picture* sheet = gid >= overlay_first_gid ? overlays : tiles;
    const int tile =
        static_cast<int>(gid - (gid >= overlay_first_gid ? overlay_first_gid : opaque_first_gid));
    const int sheet_left = tile % 16 * tile_width;
    const int sheet_top = tile / 16 * tile_height;
    for (int y = 0; y < tile_height; ++y) {
        for (int x = 0; x < tile_width; ++x) {
            if (left + x >= picture->width || top + y >= picture->height)
                continue;
            const uint8_t* source = sheet->at(sheet_left + x, sheet_top + y);
            if (source[3] == 255)
                std::copy(source, source + 4, picture->at(left + x, top + y));
        }
    }
}

// Red, green and blue after laying the picture over the map's background colour (pixels of
// alpha 0 show it), as the renderer's picture shows cells without a ground tile.
std::vector<uint8_t> over_background(rgba_picture* picture, uint32_t rgb) {
    std::vector<uint8_t> shown;
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            const uint8_t* p = picture->at(x, y);
            EXPECT_TRUE(p[3] == 0 || p[3] == 255)
                << "alpha " << int{p[3]} << " at " << x << "," << y;
            const uint8_t background[3] = {static_cast<uint8_t>(rgb >> 16),
                                           static_cast<uint8_t>(rgb >> 8),
                                           static_cast<uint8_t>(rgb)};
            shown.insert(shown.end(), p[3] == 0 ? background : p, (p[3] == 0 ? background : p) + 3);
        }
    }
    return shown;
}

// The pixels where the two pictures differ, outside the box [skip_left, skip_right) x
// [skip_top, skip_bottom), with the first few described.
int count_differences(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                      int width, int skip_left, int skip_top, int skip_right, int skip_bottom,
                      std::string* first) {
    int differences = 0;
    for (size_t i = 0; i + 2 < expected.size() && i + 2 < actual.size(); i += 3) {
        const int x = static_cast<int>(i / 3 % width);
        const int y = static_cast<int>(i / 3 / width);
        if (x >= skip_left && x < skip_right && y >= skip_top && y < skip_bottom)
            continue;
        if (std::equal(&expected[i], &expected[i] + 3, &actual[i]))
            continue;
        if (++differences <= 3) {
            *first += " (" + std::to_string(x) + "," + std::to_string(y) + "): expected " +
                      std::to_string(expected[i]) + "," + std::to_string(expected[i + 1]) + "," +
                      std::to_string(expected[i + 2]) + " got " + std::to_string(actual[i]) + "," +
                      std::to_string(actual[i + 1]) + "," + std::to_string(actual[i + 2]);
        }
    }
    return differences;
}

TEST(TiledRender, RasterizerDrawsWhatTheFilesSay) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    if (!have_program("tmxrasterizer"))
        GTEST_SKIP() << "no tmxrasterizer (Debian package tiled)";

    struct render_case {
        int tile_width;
        int tile_height;
        const char* overlay_kind;  // how the overlay picture is see-through: alpha, or a tRNS chunk
    };
    const render_case cases[] = {{3, 2, "rgba"}, {4, 5, "indexed"}};
    for (const render_case& c : cases) {
        SCOPED_TRACE(c.overlay_kind);
        scratch_dir dir;
        const command_result made =
            run_command(shell_quote(python) + " " + shell_quote(pillow_script) + " make . " +
                            std::to_string(c.tile_width) + " " + std::to_string(c.tile_height) +
                            " " + c.overlay_kind,
                        dir.path());
        ASSERT_EQ(made.status, 0) << made.output;
        const tiled_tileset tiles{"tiles", c.tile_width, c.tile_height, "tiles.png"};
        const tiled_tileset overlays{"overlays", c.tile_width, c.tile_height, "overlays.png"};
        ASSERT_EQ(write_tiled_tileset((dir / "tiles.tsx").c_str(), &tiles, true), 0);
        ASSERT_EQ(write_tiled_tileset((dir / "overlays.tsx").c_str(), &overlays, true), 0);
        sample_tiled_map sample;
        make_sample_tiled_map(&sample, c.tile_width, c.tile_height, true);
        const tiled_map& map = sample.map;
        ASSERT_EQ(write_tiled_map((dir / "map.tmx").c_str(), &map, true), 0);

        // As shipped (the NPC table hidden), and with every layer shown.
        const std::string rasterizer = "QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing ";
        for (const char* run : {"map.tmx plain.png", "--ignore-visibility map.tmx all.png"}) {
            const command_result rendered = run_command(rasterizer + run, dir.path());
            ASSERT_EQ(rendered.status, 0) << rendered.output;
        }
        std::vector<rgba_picture> pictures =
            pillow_rgba(python, dir, {"tiles.png", "overlays.png", "plain.png", "all.png"});
        ASSERT_EQ(pictures.size(), 4u);
        rgba_picture& tile_sheet = pictures[0];
        rgba_picture& overlay_sheet = pictures[1];

        rgba_picture expected;
        expected.width = 64 * c.tile_width;
        expected.height = 64 * c.tile_height;
        expected.pixels.assign(static_cast<size_t>(expected.width) * expected.height * 4, 0);
        for (int l = 0; l < map.layer_count; ++l) {
            for (int i = 0; i < map_grid_size; ++i) {
                lay_tile(&expected, map.layers[l].gids[i], i % 64 * c.tile_width,
                         i / 64 * c.tile_height, &tile_sheet, &overlay_sheet, c.tile_width,
                         c.tile_height);
            }
        }
        for (rgba_picture* rendered : {&pictures[2], &pictures[3]}) {
            ASSERT_EQ(rendered->width, expected.width);
            ASSERT_EQ(rendered->height, expected.height);
        }
        const uint32_t background = static_cast<uint32_t>(map.background_rgb);
        std::string first;
        EXPECT_EQ(count_differences(over_background(&expected, background),
                                    over_background(&pictures[2], background), expected.width, 0, 0,
                                    0, 0, &first),
                  0)
            << "hidden NPC table:" << first;

        // Shown, the tile objects lie on their cells in table order, the later on top. The
        // rectangle of the entry without a picture is drawn as an outline by Tiled; the cells
        // around it are left out.
        int rectangle_column = -1;
        int rectangle_row = -1;
        for (int i = 0; i < map.object_count; ++i) {
            const tiled_npc_object& object = map.objects[i];
            if (object.gid == 0) {
                rectangle_column = object.column;
                rectangle_row = object.row;
                continue;
            }
            lay_tile(&expected, object.gid, object.column * c.tile_width,
                     object.row * c.tile_height, &tile_sheet, &overlay_sheet, c.tile_width,
                     c.tile_height);
        }
        ASSERT_GE(rectangle_column, 1);
        first.clear();
        EXPECT_EQ(count_differences(over_background(&expected, background),
                                    over_background(&pictures[3], background), expected.width,
                                    (rectangle_column - 1) * c.tile_width,
                                    (rectangle_row - 1) * c.tile_height,
                                    (rectangle_column + 2) * c.tile_width,
                                    (rectangle_row + 2) * c.tile_height, &first),
                  0)
            << "NPC table shown:" << first;
    }
}

}  // namespace
