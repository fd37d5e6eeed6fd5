// Whole runs of the executable on synthetic disk images: the 31 output files, their format,
// and the pixels of hand-placed cells under each drawing option.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "demo_content.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "render_reference.h"
#include "synthetic_game.h"
#include "test_support.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* legends = "u2.Legends.bmp";
constexpr const char* pangea = "u2.Pangea.bmp";
constexpr const char* mercury = "u2.Mercury.bmp";
constexpr const char* pluto = "u2.Pluto.bmp";
// One map file: 118 bytes of headers and palette plus 2048 × 2048 pixels at 4 bits each, 118 +
// 2097152 = 2097270.
constexpr uint32_t map_file_bytes = 2097270;

void write_builder_disk(const fs::path& path, const game_cells& cells) {
    // Writes a 1232-sector FAT12 image holding the game files built from the given cells.
    write_file_bytes(path, build_fat12_image(fat12_layout::sectors_1232, build_game_files(cells)));
}

std::set<std::string> bmp_files_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().extension() == ".bmp")
            names.insert(item.path().filename().string());
    }
    return names;
}

std::set<std::string> all_map_names() {
    std::set<std::string> names;
    for (const map_entry& entry : map_catalogue) names.insert(entry.file_name);
    return names;
}

// Every map written, in the program's 4-bit format with the disk palette.
void expect_all_maps_written(const fs::path& folder) {
    // The set of .bmp files written must equal the catalogue's file names exactly, with no extra
    // and none missing.
    EXPECT_EQ(bmp_files_in(folder), all_map_names());
    // The 16 palette entries of 4 bytes that every map must carry from offset 54.
    const uint8_t palette[64] = {
        0, 0,    0, 0,    0xFF, 0,    0, 0,    0, 0,    0xFF, 0,    0xFF, 0,    0xFF, 0,
        0, 0xFF, 0, 0,    0xFF, 0xFF, 0, 0,    0, 0xFF, 0xFF, 0,    0xFF, 0xFF, 0xFF, 0,
        0, 0,    0, 0xFF, 0xFF, 0,    0, 0xFF, 0, 0,    0xFF, 0xFF, 0xFF, 0,    0xFF, 0xFF,
        0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const map_entry& entry : map_catalogue) {
        const std::vector<uint8_t> file = read_file_bytes(folder / entry.file_name);
        ASSERT_EQ(file.size(), map_file_bytes) << entry.file_name;
        // The BMP fields at offsets 18 and 22 give the width and height, 28 the bits per pixel,
        // and 10 the start of the pixel data, after 54 header bytes and 64 palette bytes.
        EXPECT_EQ(bytes_le32(file, 18), 2048u);
        EXPECT_EQ(bytes_le32(file, 22), 2048u);
        EXPECT_EQ(file[28] | file[29] << 8, 4);
        EXPECT_EQ(bytes_le32(file, 10), 118u);
        EXPECT_TRUE(std::equal(palette, palette + 64, file.begin() + 54)) << entry.file_name;
    }
}

// One hand-checked pixel: map file, cell (x, y), pixel (c, r) in the cell, colour index.
struct pixel_check {
    const char* file;
    int x, y, c, r;
    int colour;
};

void expect_pixels(const fs::path& folder, const std::vector<pixel_check>& checks,
                   const std::string& what) {
    for (const pixel_check& check : checks) {
        const std::vector<uint8_t> file = read_file_bytes(folder / check.file);
        // Cells are 32 pixels square, so cell (29, 56), pixel (0, 0) is image pixel (928, 1792).
        EXPECT_EQ(bmp4_pixel(file, check.x * 32 + check.c, check.y * 32 + check.r), check.colour)
            << what << ": " << check.file << " cell (" << check.x << ", " << check.y << ") pixel ("
            << check.c << ", " << check.r << ")";
    }
}

// Colours (game_tile_colour): 1 fill, 2 ground, 3/12 figure 50 halves, 4 Mercury set,
// 5 door, 6 shore (opaque half) and tile 9, 7 figures 51/47/48.
const std::vector<pixel_check> default_cells = {
    {legends, 29, 56, 0, 0, 6},  {legends, 31, 56, 5, 5, 1},  {legends, 10, 10, 0, 0, 2},
    {legends, 10, 10, 20, 0, 6}, {legends, 10, 10, 0, 20, 3}, {legends, 20, 20, 0, 0, 1},
    {legends, 20, 20, 0, 20, 3}, {legends, 21, 20, 9, 9, 7},  {mercury, 0, 0, 0, 0, 4},
    {mercury, 1, 1, 31, 31, 3},  {mercury, 2, 2, 0, 0, 4},    {mercury, 2, 2, 20, 0, 6},
    {mercury, 3, 3, 0, 0, 0},    {pluto, 9, 40, 3, 3, 7},     {pluto, 50, 46, 0, 0, 7},
    {pluto, 15, 47, 31, 0, 7},   {pluto, 61, 61, 0, 31, 7},   {pluto, 0, 0, 0, 0, 1},
    {pangea, 34, 8, 0, 0, 1},
};

TEST(RunMaps, DefaultRunWritesAllMapsFromBuilderAndMkfsImages) {
    scratch_dir built;
    write_builder_disk(built / "game.fdi", {});
    const command_result result = run_vornakest({"-d", "game.fdi"}, built.path());
    // A default run prints nothing and exits with status 0.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    expect_all_maps_written(built.path());
    expect_pixels(built.path(), default_cells, "defaults");

    // The same game files put on a disk by mkfs.fat and mcopy render to the same bytes.
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mcopy missing";
    scratch_dir formatted;
    std::string command = "mkfs.fat -C -F 12 -S 1024 -s 1 -R 1 -f 2 -r 192 raw.img 1232 >/dev/null";
    for (const fat12_file& f : build_game_files({})) {
        write_file_bytes(formatted / f.name, f.data);
        command += " && mcopy -i raw.img " + f.name + " ::" + f.name;
    }
    // The raw volume gets 4096 zero bytes in front, the FDI header length the program reads at by
    // default.
    command += " && head -c 4096 /dev/zero > game.fdi && cat raw.img >> game.fdi";
    ASSERT_EQ(run_command(command, formatted.path()).status, 0);
    const command_result second = run_vornakest({"-d", "game.fdi"}, formatted.path());
    EXPECT_EQ(second.output, "");
    EXPECT_EQ(second.status, 0);
    // Each map must be byte-identical to the one rendered from the builder's disk.
    for (const map_entry& entry : map_catalogue) {
        EXPECT_TRUE(read_file_bytes(formatted / entry.file_name) ==
                    read_file_bytes(built / entry.file_name))
            << entry.file_name;
    }
}

struct option_case {
    std::vector<std::string> arguments;
    // When set, the game files are built with the Pluto trigger in place, which the last case
    // checks against the default colours.
    bool pluto_trigger;
    std::vector<pixel_check> cells;
};

TEST(RunMaps, OptionsShapeTheHandPlacedCells) {
    const std::vector<option_case> cases = {
        {{"-t"},
         false,
         {{legends, 29, 56, 0, 0, 5},
          {legends, 31, 56, 0, 0, 5},
          {legends, 35, 56, 0, 0, 5},
          {legends, 30, 56, 0, 0, 1},
          {pangea, 34, 8, 0, 0, 5},
          {mercury, 29, 56, 0, 0, 4},
          {legends, 10, 10, 20, 0, 6}}},
        {{"-N"},
         false,
         {{legends, 10, 10, 0, 0, 2},
          {legends, 10, 10, 20, 0, 2},
          {legends, 10, 10, 0, 20, 3},
          {mercury, 2, 2, 20, 0, 4},
          {legends, 29, 56, 0, 0, 6}}},
        {{"-n"},
         false,
         {{legends, 20, 20, 0, 20, 1},
          {legends, 21, 20, 0, 0, 1},
          {legends, 10, 10, 20, 0, 6},
          {legends, 10, 10, 0, 20, 2},
          {pluto, 9, 40, 0, 0, 1}}},
        {{"-M"},
         false,
         {{legends, 10, 10, 0, 0, 12},
          {legends, 10, 10, 0, 20, 3},
          {legends, 10, 10, 20, 0, 12},
          {legends, 20, 20, 0, 0, 12},
          {mercury, 2, 2, 20, 0, 4},
          {legends, 21, 20, 0, 0, 7}}},
        // A figure standing on tile 4 hides all of Pluto's figures, and nothing elsewhere.
        {{},
         true,
         {{pluto, 9, 40, 0, 0, 1},
          {pluto, 50, 46, 0, 0, 2},
          {pluto, 61, 61, 0, 0, 1},
          {legends, 21, 20, 0, 0, 7}}},
    };
    for (const option_case& c : cases) {
        scratch_dir dir;
        game_cells cells;
        cells.pluto_trigger = c.pluto_trigger;
        write_builder_disk(dir / "game.fdi", cells);
        // Existing files are replaced without a question with "--overwrite".
        write_file_bytes(dir / legends, {1, 2, 3});
        write_file_bytes(dir / pluto, {4, 5, 6});
        std::vector<std::string> arguments = {"-d", "game.fdi", "--overwrite"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const command_result result = run_vornakest(arguments, dir.path());
        // Labels each failure with the option under test, or with the trigger case, which passes
        // no options.
        const std::string what = c.arguments.empty() ? "pluto trigger" : c.arguments[0];
        EXPECT_EQ(result.output, "") << what;
        EXPECT_EQ(result.status, 0) << what;
        expect_all_maps_written(dir.path());
        expect_pixels(dir.path(), c.cells, what);
    }
}

// The demo disk through the whole program, against the plain renderer fed by the same loaders.
TEST(RunMaps, DemoDiskMatchesThePlainRenderer) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    const command_result result = run_vornakest({"-d", "demo.fdi", "-t"}, dir.path());
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    expect_all_maps_written(dir.path());

    const std::string image = (dir / "demo.fdi").string();
    scoped_tile_sheet shapes, masks;
    std::vector<map_record> records(map_count);
    // Shapes and map records are read through the same loaders, with the same 4096-byte header
    // offset, that feed the program.
    ASSERT_EQ(read_shapes_from_disk(image.c_str(), 4096, shapes.get(), masks.get()), 0);
    ASSERT_EQ(read_map_data(image.c_str(), 4096, map_catalogue, records.data()), 0);
    // Four maps are compared pixel by pixel against the plain renderer, which is given time doors
    // to match the run's -t.
    for (int row : {0, 14, 25, 30}) {
        const std::vector<uint8_t> expected = render_reference(
            *shapes.get(), *masks.get(), map_catalogue[row], records[row], {.time_doors = true});
        const std::vector<uint8_t> file = read_file_bytes(dir / map_catalogue[row].file_name);
        int mismatches = 0;
        for (int py = 0; py < 2048; ++py) {
            for (int px = 0; px < 2048; ++px) {
                // The reference holds one byte per pixel, row by row; only its low 4 bits can
                // appear in the 4-bit file, so just those are compared.
                mismatches += bmp4_pixel(file, px, py) !=
                              (expected[static_cast<size_t>(py) * 2048 + px] & 15);
            }
        }
        EXPECT_EQ(mismatches, 0) << map_catalogue[row].file_name;
    }
}

}  // namespace
