// "--export-sheets": the run's tile sheets written as pictures, read by Pillow, and fed back
// with "-s" and "-m" to give the very same maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "demo_content.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string shapes_file = "u2.shapes.bmp";
const std::string masks_file = "u2.masks.bmp";

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

void expect_same_maps(const fs::path& a, const fs::path& b) {
    for (const map_entry& entry : map_catalogue) {
        const std::vector<uint8_t> first = read_file_bytes(a / entry.file_name);
        ASSERT_FALSE(first.empty()) << entry.file_name;
        EXPECT_TRUE(first == read_file_bytes(b / entry.file_name)) << entry.file_name;
    }
}

// Renders from the disk image with the sheets exported, then from the exported sheets, each
// time with the drawing options given; the 31 maps must be the same bytes.
void expect_round_trip(const scratch_dir& dir, const std::string& image,
                       const std::vector<std::string>& options) {
    std::string label = image;
    for (const std::string& o : options) label += " " + o;
    SCOPED_TRACE(label);
    const bool masked = std::find(options.begin(), options.end(), "-M") == options.end();
    fs::remove_all(dir / "from");
    fs::remove_all(dir / "back");
    fs::create_directories(dir / "from");
    fs::create_directories(dir / "back");

    command_result result = run_vornakest(
        with({"-d", image, "--export-sheets", "--output-dir", "from"}, options), dir.path());
    ASSERT_EQ(result.output, "");
    ASSERT_EQ(result.status, 0);
    ASSERT_TRUE(fs::exists(dir / "from" / shapes_file));
    // No mask in use, no mask sheet.
    ASSERT_EQ(fs::exists(dir / "from" / masks_file), masked);

    std::vector<std::string> pictures = {"-s", "from/" + shapes_file};
    if (masked)
        pictures.insert(pictures.end(), {"-m", "from/" + masks_file});
    result = run_vornakest(with(with({"-d", image, "--output-dir", "back"}, pictures), options),
                           dir.path());
    ASSERT_EQ(result.output, "");
    ASSERT_EQ(result.status, 0);
    expect_same_maps(dir / "from", dir / "back");
}

TEST(SheetExport, DemoImageRoundTripsWithAndWithoutMask) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    expect_round_trip(dir, "demo.fdi", {});
    expect_round_trip(dir, "demo.fdi", {"-M"});
    expect_round_trip(dir, "demo.fdi", {"-t", "-n"});
}

TEST(SheetExport, MtoolsImageRoundTripsWithAndWithoutMask) {
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mcopy missing";
    scratch_dir dir;
    // The demo's game files copied by mcopy onto a disk that mkfs.fat formatted.
    const command_result made = make_mtools_image(dir.path(), make_demo_files(), "game.fdi");
    ASSERT_EQ(made.status, 0) << made.output;
    expect_round_trip(dir, "game.fdi", {});
    expect_round_trip(dir, "game.fdi", {"-M"});
}

// The sheets as another program sees them: Pillow's palette indices of the shape sheet are
// the demo tiles in their grid places, and its mask sheet is white exactly where a tile
// index is 8 or more.
TEST(SheetExport, PillowSeesTheTilesInTheirPlaces) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "Pillow not installed";
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    const command_result result = run_vornakest({"-d", "demo.fdi", "--export-sheets"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;

    std::vector<uint8_t> sheet(512 * 320, 0);
    const int first_tile[3] = {0, 128, 144};
    for (int set = 0; set < 3; ++set) {
        const std::vector<tile_picture> tiles = make_demo_tiles(set);
        for (size_t k = 0; k < tiles.size(); ++k) {
            const int n = first_tile[set] + static_cast<int>(k);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    sheet[static_cast<size_t>(((n / 16) * 32 + y) * 512 + (n % 16) * 32 + x)] =
                        tiles[k][static_cast<size_t>(y * 32 + x)];
                }
            }
        }
    }
    std::vector<uint8_t> mask(sheet.size());
    for (size_t i = 0; i < sheet.size(); ++i) mask[i] = sheet[i] >= 8 ? 255 : 0;

    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "for name in sys.argv[1:]:\n"
        "    im = Image.open(name)\n"
        "    print(name, im.mode, im.size[0], im.size[1])\n"
        "    data = im.convert('L').tobytes() if im.mode == '1' else im.tobytes()\n"
        "    open(name + '.raw', 'wb').write(data)\n";
    write_file_bytes(dir / "dump.py", std::vector<uint8_t>(script.begin(), script.end()));
    const command_result dumped =
        run_command(shell_quote(python) + " dump.py " + shapes_file + " " + masks_file, dir.path());
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    EXPECT_EQ(dumped.output, shapes_file + " P 512 320\n" + masks_file + " 1 512 320\n");
    EXPECT_TRUE(read_file_bytes(dir / (shapes_file + ".raw")) == sheet);
    EXPECT_TRUE(read_file_bytes(dir / (masks_file + ".raw")) == mask);

    // The palettes as written, fourth bytes included: the disk's 16 colours, and black and
    // white for the mask.
    const std::vector<uint8_t> shapes = read_file_bytes(dir / shapes_file);
    const std::vector<uint8_t> masks = read_file_bytes(dir / masks_file);
    const uint8_t colours[8][3] = {{0, 0, 0},       {0xFF, 0, 0},      {0, 0, 0xFF},
                                   {0xFF, 0, 0xFF}, {0, 0xFF, 0},      {0xFF, 0xFF, 0},
                                   {0, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    ASSERT_EQ(shapes.size(), 54u + 64 + 512 * 320 / 2);
    for (int i = 0; i < 16; ++i) {
        const uint8_t* entry = &shapes[static_cast<size_t>(54 + 4 * i)];
        EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4),
                  (std::vector<uint8_t>{colours[i % 8][0], colours[i % 8][1], colours[i % 8][2],
                                        static_cast<uint8_t>(i < 8 ? 0 : 0xFF)}))
            << "entry " << i;
    }
    ASSERT_EQ(masks.size(), 54u + 8 + 512 * 320 / 8);
    EXPECT_EQ(std::vector<uint8_t>(masks.begin() + 54, masks.begin() + 62),
              (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A user's 16-bit shape picture with rows below the grid: the sheet written is the grid
// alone, in the picture's own bit count, and renders the same maps as the picture.
TEST(SheetExport, UserPictureSheetIsTheGridInItsOwnFormat) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    const std::vector<uint8_t> pixels = sample_pixels(256, 175, 16, 7);
    write_file_bytes(dir / "mine.bmp", reference_bmp(reference_header(256, 175, 16), {}, pixels));
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");

    command_result result = run_vornakest(
        {"-d", "demo.fdi", "-s", "mine.bmp", "--export-sheets", "--output-dir", "a", "--verbose"},
        dir.path());
    EXPECT_EQ(result.output.substr(0, 23), "wrote 'a/u2.shapes.bmp'");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_FALSE(fs::exists(dir / "a" / masks_file));  // no mask picture, no mask sheet
    const std::vector<uint8_t> grid(pixels.begin(), pixels.begin() + 256 * 170 * 2);
    EXPECT_TRUE(read_file_bytes(dir / "a" / shapes_file) ==
                reference_bmp(reference_header(256, 170, 16), {}, grid));

    result = run_vornakest({"-d", "demo.fdi", "-s", "a/" + shapes_file, "--output-dir", "b"},
                           dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    expect_same_maps(dir / "a", dir / "b");
}

// The sheets follow the maps' rules: the overwrite question, and a failed write ends the run
// before any map is drawn.
TEST(SheetExport, SheetsAreAskedForAndFailLikeMaps) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    const std::vector<uint8_t> kept = {'o', 'l', 'd'};
    write_file_bytes(dir / shapes_file, kept);

    command_result result = run_vornakest({"-d", "demo.fdi", "--export-sheets"}, dir.path(), "n");
    EXPECT_EQ(result.output,
              "'u2.shapes.bmp' already exists\noverwrite ? (Y or N): "
              "error: write bitmap file 'u2.shapes.bmp'\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file_bytes(dir / shapes_file), kept);
    EXPECT_FALSE(fs::exists(dir / masks_file));
    EXPECT_FALSE(fs::exists(dir / "u2.Legends.bmp"));

    fs::create_directories(dir / masks_file);
    result = run_vornakest({"-d", "demo.fdi", "--export-sheets", "--overwrite", "--verbose"},
                           dir.path());
    EXPECT_EQ(result.output,
              "wrote 'u2.shapes.bmp'\nerror: open 'u2.masks.bmp'\n"
              "error: write bitmap file 'u2.masks.bmp'\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(read_file_bytes(dir / shapes_file), kept);
    EXPECT_FALSE(fs::exists(dir / "u2.Legends.bmp"));

    // Without a mask the mask sheet's place is not even looked at.
    result = run_vornakest({"-d", "demo.fdi", "--export-sheets", "--overwrite", "-M"}, dir.path());
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
