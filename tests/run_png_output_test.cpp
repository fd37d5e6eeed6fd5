// "--png": every map and sheet of a run written as PNG decodes, with Pillow and with
// ImageMagick, to the pixels and palette of the BMP the same run writes without it; the
// run's lines, order and failures are those of a BMP run, naming the PNG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string pillow_script = std::string(SOURCE_DIR) + "/tests/scripts/png_output_pillow.py";

// The file name with its ".bmp" ending replaced by ".png".
std::string png_name(const std::string& bmp) {
    return bmp.substr(0, bmp.size() - 4) + ".png";
}

std::vector<std::string> output_names(bool with_mask_sheet) {
    std::vector<std::string> names = {"u2.shapes.bmp"};
    if (with_mask_sheet)
        names.push_back("u2.masks.bmp");
    for (const map_entry& entry : map_catalogue) names.push_back(entry.file_name);
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Pillow's description of each file (png_output_pillow.py describe), by file name.
std::map<std::string, std::string> pillow_descriptions(const std::string& python,
                                                       const fs::path& folder,
                                                       const std::vector<std::string>& names) {
    std::string command = shell_quote(python) + " " + shell_quote(pillow_script) + " describe";
    for (const std::string& name : names) command += " " + shell_quote(name);
    const command_result run = run_command(command, folder);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = lines_of(run.output);
    std::map<std::string, std::string> described;
    for (size_t i = 0; i < names.size() && i < lines.size(); ++i) described[names[i]] = lines[i];
    EXPECT_EQ(lines.size(), names.size());
    return described;
}

// The SHA-256 of each file's pixels as ImageMagick decodes them, as red, green, blue bytes.
std::map<std::string, std::string> imagemagick_rgb(const std::string& convert,
                                                   const fs::path& folder,
                                                   const std::vector<std::string>& names) {
    std::map<std::string, std::string> decoded;
    for (const std::string& name : names) {
        const command_result run = run_command(
            shell_quote(convert) + " " + shell_quote(name) + " -depth 8 rgb:- | sha256sum", folder);
        EXPECT_EQ(run.status, 0) << name << ": " << run.output;
        decoded[name] = run.output.substr(0, 64);
    }
    return decoded;
}

// Runs the program twice with the arguments, into "bmp" and, with --png, into "png" (both
// with --export-sheets and --verbose), and compares what the two decoders see in each pair
// of files. A 16-bit BMP is the one case where the decoders differ: Pillow widens 5-bit
// channels by x * 255 / 31, ImageMagick repeats their high bits, as the PNG writer does; so
// there Pillow's reading of the PNG is compared with ImageMagick's reading of the BMP.
void expect_png_run_decodes_as_bmp_run(const fs::path& folder,
                                       const std::vector<std::string>& arguments,
                                       bool with_mask_sheet, bool sixteen_bits) {
    const std::string python = python_with_pillow();
    const std::string convert = imagemagick_convert();
    if (python.empty() && convert.empty())
        GTEST_SKIP() << "neither Pillow nor ImageMagick";
    fs::remove_all(folder / "bmp");
    fs::remove_all(folder / "png");
    fs::create_directories(folder / "bmp");
    fs::create_directories(folder / "png");
    std::vector<std::string> common = arguments;
    common.insert(common.end(), {"--export-sheets", "--verbose", "--output-dir"});
    std::vector<std::string> as_bmp = common, as_png = common;
    as_bmp.push_back("bmp");
    as_png.insert(as_png.end(), {"png", "--png"});
    const command_result bmp_run = run_vornakest(as_bmp, folder);
    ASSERT_EQ(bmp_run.status, 0) << bmp_run.output;
    const command_result png_run = run_vornakest(as_png, folder);
    ASSERT_EQ(png_run.status, 0) << png_run.output;
    // The same lines in the same order, naming the PNG files.
    EXPECT_EQ(png_run.output,
              replace_all(replace_all(bmp_run.output, ".bmp'", ".png'"), "'bmp/", "'png/"));

    const std::vector<std::string> names = output_names(with_mask_sheet);
    std::vector<std::string> bmp_files, png_files;
    for (const std::string& name : names) {
        bmp_files.push_back("bmp/" + name);
        png_files.push_back("png/" + png_name(name));
        ASSERT_GT(read_file_bytes(folder / png_files.back()).size(), 8u) << name;
    }
    std::map<std::string, std::string> magick_bmp, magick_png;
    if (!convert.empty()) {
        magick_bmp = imagemagick_rgb(convert, folder, bmp_files);
        magick_png = imagemagick_rgb(convert, folder, png_files);
    }
    if (!python.empty()) {
        std::map<std::string, std::string> pillow_bmp =
            pillow_descriptions(python, folder, bmp_files);
        const std::map<std::string, std::string> pillow_png =
            pillow_descriptions(python, folder, png_files);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE("Pillow: " + names[i]);
            std::string expected = pillow_bmp[bmp_files[i]];
            if (sixteen_bits && names[i] != "u2.masks.bmp") {
                if (convert.empty())
                    continue;
                expected = expected.substr(0, expected.size() - 64) + magick_bmp[bmp_files[i]];
            }
            EXPECT_EQ(pillow_png.at(png_files[i]), expected);
        }
    }
    for (size_t i = 0; i < names.size() && !convert.empty(); ++i)
        EXPECT_EQ(magick_png[png_files[i]], magick_bmp[bmp_files[i]])
            << "ImageMagick: " << names[i];
}

TEST(RunPngOutput, DemoDiskMapsAndSheetsDecodeAsTheirBmps) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    expect_png_run_decodes_as_bmp_run(dir.path(), {"-d", "demo.fdi"}, true, false);
}

// The user's shape pictures (4 x 4 pixel tiles: maps of 256 x 256) at each bit count the
// disk does not give, with a 1-bit mask picture.
TEST(RunPngOutput, UserSheetsAtEachBitCountDecodeAsTheirBmps) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    write_bmp_file((dir / "mask.bmp").string(), 64, 40, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}},
                   sample_pixels(64, 40, 1, 3));
    for (int bit_count : {8, 16, 24, 32}) {
        SCOPED_TRACE("shape bits " + std::to_string(bit_count));
        write_bmp_file((dir / "shapes.bmp").string(), 64, 40, bit_count,
                       bit_count == 8 ? sample_palette(8) : std::vector<palette_entry>{},
                       sample_pixels(64, 40, bit_count, static_cast<unsigned>(bit_count)));
        expect_png_run_decodes_as_bmp_run(dir.path(),
                                          {"-d", "demo.fdi", "-s", "shapes.bmp", "-m", "mask.bmp"},
                                          true, bit_count == 16);
    }
}

size_t files_ending_in(const fs::path& folder, const std::string& ending) {
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder))
        count += item.path().extension() == ending;
    return count;
}

// The failures of a BMP run, with the PNG's lines: the declined question, a name taken by a
// folder, a full device (the writer's line, the file's, the run's), and the run stops there.
// The failing map is the second one (made in memory by the run's second thread, then
// written) or the third (drawn into its file while the second thread makes the fourth):
// either way the lines are those of a single-threaded run, and nothing after it is written.
TEST(RunPngOutput, FailuresPrintTheLinesOfABmpRunNamingThePng) {
    const std::vector<uint8_t> kept = {'o', 'l', 'd'};
    struct failure_case {
        const char* name;
        std::string existing;  // "file", "folder" or "full" (a link to /dev/full), at the map
        std::vector<std::string> arguments;
        std::string output;  // with NAME for the failing map's name
    };
    const std::vector<failure_case> cases = {
        {"declined",
         "file",
         {},
         "'NAME' already exists\noverwrite ? (Y or N): error: write PNG file 'NAME'\n"},
        {"folder", "folder", {"--overwrite"}, "error: open 'NAME'\nerror: write PNG file 'NAME'\n"},
        {"full device",
         "full",
         {"--overwrite"},
         "error: write_png() - can't write PNG data: file write failed\nerror: write PNG "
         "'NAME'\nerror: write PNG file 'NAME'\n"},
    };
    for (int failing : {1, 2}) {
        const std::string name = png_name(map_catalogue[failing].file_name);
        for (const failure_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at map " + std::to_string(failing));
            if (c.existing == "full" && !fs::exists("/dev/full"))
                continue;
            scratch_dir dir;
            write_file_bytes(dir / "demo.fdi", make_demo_image());
            if (c.existing == "file")
                write_file_bytes(dir / name, kept);
            else if (c.existing == "folder")
                fs::create_directory(dir / name);
            else
                fs::create_symlink("/dev/full", dir / name);
            std::vector<std::string> arguments = {"-d", "demo.fdi", "--png"};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            const command_result result = run_vornakest(arguments, dir.path(), "n\n");
            EXPECT_EQ(result.output, replace_all(c.output, "NAME", name));
            EXPECT_EQ(result.status, 1);
            for (int row = 0; row < failing; ++row)
                EXPECT_GT(fs::file_size(dir / png_name(map_catalogue[row].file_name)), 8u);
            EXPECT_EQ(files_ending_in(dir.path(), ".png"), static_cast<size_t>(failing) + 1)
                << "no later map may be written";
            EXPECT_EQ(files_ending_in(dir.path(), ".bmp"), 0u);
            if (c.existing == "file") {
                EXPECT_EQ(read_file_bytes(dir / name), kept);
            }
        }
    }
}

}  // namespace
