// "--scale N": its values, maps whose every pixel is an N x N square of the unscaled map's
// pixel (as Pillow's nearest-neighbour resize makes them), sheets that stay as they are, and
// scales too large for the format refused before any map is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "demo_content.h"
#include "driver/command_line.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Script that is run from inside a map folder with a mode word and the map file names; its output
// is compared line by line, one line for each map.
const std::string pillow_script = std::string(SOURCE_DIR) + "/tests/scripts/png_output_pillow.py";

// The output is the exact text parse_command_line prints, and the scale is checked only when that
// text is empty and the arguments were accepted.
struct scale_case {
    std::vector<std::string> arguments;
    std::string output;  // empty: accepted
    int scale;
};

// The parser is called directly, without running the program. 4294967298 needs more than 32 bits,
// so it must be refused as too large; if the parse wrapped it would read as 2. "007" is accepted
// as 7. With no option the scale is 1. When the option is repeated, the last value wins.
TEST(RunScale, ValuesFromOneToSixteen) {
    const std::vector<scale_case> cases = {
        {{"--scale"}, "error: no scale\n", 0},
        {{"--scale", "0"}, "error: scale '0' is too small; the smallest is 1\n", 0},
        {{"--scale", "17"}, "error: scale '17' is too large; the largest is 16\n", 0},
        {{"--scale", "4294967298"},
         "error: scale '4294967298' is too large; the largest is 16\n",
         0},
        {{"--scale", "-2"}, "error: scale '-2' is negative; the smallest is 1\n", 0},
        {{"--scale", "-99999999999"},
         "error: scale '-99999999999' is negative; the smallest is 1\n",
         0},
        {{"--scale", "2x"}, "error: illegal scale '2x'\n", 0},
        {{"--scale", "-"}, "error: illegal scale '-'\n", 0},
        {{"--scale", " 3"}, "error: illegal scale ' 3'\n", 0},
        {{"--scale", ""}, "error: empty scale\n", 0},
        {{}, "", 1},
        {{"--scale", "1"}, "", 1},
        {{"--scale", "16"}, "", 16},
        {{"--scale", "007"}, "", 7},
        {{"--scale", "5", "--scale", "2"}, "", 2},
    };
    for (const scale_case& c : cases) {
        // The first word fills argv[0], as it does on a real command line, so the option words
        // start at argv[1].
        std::vector<std::string> words = {"vornakest"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        // The pointers point into `words`, so `words` must not grow or be rebuilt while argv is in
        // use. The count is passed as argc, because the list has no closing null.
        for (std::string& word : words) argv.push_back(word.data());
        run_settings settings;
        int status = -1;
        // The parser's messages, refusals included, are expected on standard output, and they are
        // collected here.
        const std::string printed = capture_stdout([&] {
            status = parse_command_line(static_cast<int>(argv.size()), argv.data(), &settings);
        });
        // The last word labels a failure: the bad value, or "vornakest" when there are no
        // arguments.
        EXPECT_EQ(printed, c.output) << words.back();
        // Status 0 means accepted, and every refusal gives 1.
        EXPECT_EQ(status, c.output.empty() ? 0 : 1) << words.back();
        if (c.output.empty()) {
            EXPECT_EQ(settings.scale, c.scale) << words.back();
        }
    }
}

// Splits text at each "\n" and drops the line ends; a last line without "\n" is still kept, and
// empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Shape pictures of 2 x 2 pixel tiles (maps of 128 x 128) at 4 and 24 bits with a mask,
// written at scale 3 and at scale 1, as BMP and as PNG.
TEST(RunScale, ScaledMapsAreTheUnscaledMapsMadeLarger) {
    // An empty path means no Python with Pillow was found.
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "Pillow not installed";
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    // 32 x 20 pixels make 16 x 10 tiles of 2 x 2, so each map of 64 tiles each way is 128 x 128.
    write_bmp_file((dir / "mask.bmp").string(), 32, 20, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}},
                   sample_pixels(32, 20, 1, 9));
    // Only the 4-bit picture has a palette; the 24-bit one is given an empty list.
    for (int bit_count : {4, 24}) {
        write_bmp_file((dir / "shapes.bmp").string(), 32, 20, bit_count,
                       bit_count == 4 ? sample_palette(4) : std::vector<palette_entry>{},
                       sample_pixels(32, 20, bit_count, 11));
        for (const std::string ending : {".bmp", ".png"}) {
            SCOPED_TRACE(std::to_string(bit_count) + " bits, " + ending);
            // Both folders are emptied on each round so that files from an earlier bit count or
            // format cannot stay behind and pass the comparisons.
            fs::remove_all(dir / "one");
            fs::remove_all(dir / "three");
            fs::create_directories(dir / "one");
            fs::create_directories(dir / "three");
            std::vector<std::string> arguments = {
                "-d",        "demo.fdi",        "-s",          "shapes.bmp", "-m", "mask.bmp",
                "--verbose", "--export-sheets", "--output-dir"};
            if (ending == ".png")
                arguments.insert(arguments.begin(), "--png");
            std::vector<std::string> scaled = arguments;
            // The scaled run differs from the unscaled one only in its folder and "--scale 3".
            scaled.insert(scaled.end(), {"three", "--scale", "3"});
            arguments.push_back("one");
            const command_result one = run_vornakest(arguments, dir.path());
            ASSERT_EQ(one.status, 0) << one.output;
            const command_result three = run_vornakest(scaled, dir.path());
            ASSERT_EQ(three.status, 0) << three.output;
            // Scaling changes nothing the run prints except the folder in each quoted path.
            EXPECT_EQ(three.output, replace_all(one.output, "'one/", "'three/"));

            // The sheets are never scaled.
            for (const std::string sheet : {"u2.shapes", "u2.masks"}) {
                EXPECT_EQ(read_file_bytes(dir / "three" / (sheet + ending)),
                          read_file_bytes(dir / "one" / (sheet + ending)))
                    << sheet;
            }
            std::string names;
            // Each catalogue file name has its last four characters, taken as the ending, swapped
            // for this round's ending.
            for (const map_entry& entry : map_catalogue) {
                const std::string name = std::string(entry.file_name);
                names += " " + shell_quote(name.substr(0, name.size() - 4) + ending);
            }
            const std::string command = shell_quote(python) + " " + shell_quote(pillow_script);
            const command_result expected =
                run_command("cd one && " + command + " scaled 3" + names, dir.path());
            const command_result written =
                run_command("cd three && " + command + " describe" + names, dir.path());
            ASSERT_EQ(expected.status, 0) << expected.output;
            ASSERT_EQ(written.status, 0) << written.output;
            const std::vector<std::string> want = lines_of(expected.output);
            const std::vector<std::string> got = lines_of(written.output);
            ASSERT_EQ(got.size(), static_cast<size_t>(map_count));
            EXPECT_EQ(got, want);
            // The first line starts with the width and height: 128 x 3 = 384.
            EXPECT_EQ(got[0].substr(0, 8), "384 384 ");
        }
    }
}

// Tile sizes are in pixels, and the picture is 16 x 10 tiles, so a map of 64 tiles is 64 x
// tile_width pixels across.
struct refusal_case {
    const char* what;
    uint32_t tile_width;
    uint32_t tile_height;
    std::vector<std::string> arguments;
    std::string output;
};

// A 1-bit shape picture whose maps fit at scale 1 but not N times larger: the one line,
// exit status 1, before any map is written.
TEST(RunScale, ScalesTooLargeForTheFormatAreRefusedBeforeAnyMap) {
    // PNG: 1024 x 64 x 16 = 1,048,576 pixels across. BMP: 256 x 64 x 16 = 262,144 across and 128 x
    // 64 x 16 = 131,072 high; at 1 bit a row is 32,768 bytes, and times 131,072 rows that is 2^32
    // bytes.
    const std::vector<refusal_case> cases = {
        // 1,048,576 pixels across at scale 16: beyond libpng's largest width.
        {"PNG width",
         1024,
         1,
         {"--png", "--scale", "16"},
         "error: scale 16 makes the map pictures too large for PNG\n"},
        // 262,144 x 131,072 pixels at 1 bit: 4 GiB of rows, beyond a BMP's 32-bit sizes.
        {"BMP size",
         256,
         128,
         {"--scale", "16"},
         "error: scale 16 makes the map pictures too large for BMP\n"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file_bytes(dir / "demo.fdi", make_demo_image());
        const uint32_t width = 16 * c.tile_width, height = 10 * c.tile_height;
        write_bmp_file((dir / "shapes.bmp").string(), width, height, 1,
                       {{0, 0, 0, 0}, {255, 255, 255, 0}},
                       std::vector<uint8_t>(size_t{width} * height, 0));
        std::vector<std::string> arguments = {"-d", "demo.fdi", "-s", "shapes.bmp"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const command_result result = run_vornakest(arguments, dir.path());
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 1);
        // Every entry in the folder is counted, so any map file, even a partly written one, would
        // raise the count above 2.
        size_t files = 0;
        for (const auto& item : fs::directory_iterator(dir.path())) {
            (void)item;
            ++files;
        }
        EXPECT_EQ(files, 2u) << "only the disk image and the picture";
    }
}

}  // namespace
