// PNG pictures through "-s" and "-m" in whole runs: the shared corpus decodes as Pillow
// decodes it or ends the run with one line; a shape PNG's transparency stands for a mask
// picture; hostile files end the run before anything is written; a sheet re-saved by other
// programs renders the maps of the disk it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "demo_content.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "png_fixtures.h"
#include "synthetic_game.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string sheets_script = std::string(SOURCE_DIR) + "/tests/scripts/png_sheets.py";
const std::string shapes_file = "u2.shapes.bmp";
const std::string masks_file = "u2.masks.bmp";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs png_sheets.py in the folder; its lines of output.
std::vector<std::string> sheets_script_lines(const std::string& python,
                                             const std::vector<std::string>& arguments,
                                             const fs::path& folder) {
    std::string command = shell_quote(python) + " " + shell_quote(sheets_script);
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    const command_result run = run_command(command, folder);
    EXPECT_EQ(run.status, 0) << run.output;
    return split(run.output, '\n');
}

// The same file names in both folders, each with the same bytes.
void expect_same_files(const fs::path& a, const fs::path& b) {
    const std::vector<std::string> names = files_in(a);
    ASSERT_EQ(names, files_in(b));
    for (const std::string& name : names)
        EXPECT_TRUE(read_file_bytes(a / name) == read_file_bytes(b / name)) << name;
}

// --- The shared corpus ---------------------------------------------------------------------------

// Every file as a shape picture (32 x 32 pixels: a grid of 2 x 3 pixel tiles over the top 30
// rows) and as a mask picture; then the part the grid uses, re-saved by Pillow in the same
// mode, as both. Every sheet the runs write is compared with Pillow's decoding of the file.
TEST(RunPngPictures, CorpusThroughShapeAndMaskPictures) {
    const fs::path corpus = shared_png_corpus();
    if (corpus.empty())
        GTEST_SKIP() << "no shared PNG corpus";
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    const std::vector<png_manifest_row> rows = read_png_manifest(corpus / "manifest.tsv");
    ASSERT_FALSE(rows.empty());
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    write_file_bytes(dir / "grid.bmp", reference_bmp(reference_header(32, 30, 4), sample_palette(4),
                                                     sample_pixels(32, 30, 4)));

    std::vector<std::string> arguments = {"expect"};
    for (const png_manifest_row& row : rows) arguments.push_back((corpus / row.file).string());
    const std::vector<std::string> expectations =
        sheets_script_lines(python, arguments, dir.path());
    ASSERT_EQ(expectations.size(), rows.size());

    struct sheet_check {
        std::string sheet;
        std::string expected;
        std::string what;
    };
    std::vector<sheet_check> checks;
    std::vector<std::string> grid_arguments = {"grid"};
    std::vector<size_t> decoded;
    const std::regex refusal_line(
        "error: read_png\\(\\) - .+|error: shape bitmap is too small|error: illegal shape "
        "bitmap size");
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].file);
        const std::string path = (corpus / rows[k].file).string();
        const std::vector<std::string> expected = split(expectations[k], ' ');
        const std::string out = "a" + std::to_string(k);
        const std::string mask_out = "m" + std::to_string(k);
        fs::create_directory(dir / out);
        fs::create_directory(dir / mask_out);
        const command_result shape_run = run_vornakest(
            {"-d", "demo.fdi", "-s", path, "--export-sheets", "--output-dir", out}, dir.path());
        const command_result mask_run = run_vornakest(
            {"-d", "demo.fdi", "-s", "grid.bmp", "-m", path, "--output-dir", mask_out}, dir.path());
        EXPECT_EQ(mask_run.status, 1);
        EXPECT_TRUE(files_in(dir / mask_out).empty());
        if (shape_run.status == 0) {
            EXPECT_EQ(shape_run.output, "");
            ASSERT_EQ(expected.size(), 3u) << "Pillow refuses a picture the run accepted";
            const bool transparent = expected[1] != "-";
            checks.push_back({out + "/" + shapes_file, expected[0], "colours"});
            EXPECT_EQ(fs::exists(dir / out / masks_file), transparent);
            if (transparent)
                checks.push_back({out + "/" + masks_file, expected[1], "mask of the shapes"});
            // 32 rows, where the grid has 30.
            EXPECT_EQ(mask_run.output,
                      "error: illegal mask bitmap size\nerror: read mask bitmap '" + path + "'\n");
            grid_arguments.insert(grid_arguments.end(), {path, "g" + std::to_string(k) + ".png"});
            decoded.push_back(k);
            continue;
        }
        // One line, then the run's line for the picture; only a file that Pillow or
        // ImageMagick refuses too.
        EXPECT_EQ(shape_run.status, 1);
        EXPECT_FALSE(rows[k].pillow_decodes && rows[k].imagemagick_decodes);
        EXPECT_TRUE(files_in(dir / out).empty());
        const std::vector<std::string> lines = split(shape_run.output, '\n');
        ASSERT_EQ(lines.size(), 2u) << shape_run.output;
        EXPECT_TRUE(std::regex_match(lines[0], refusal_line)) << lines[0];
        EXPECT_EQ(lines[1], "error: read shape bitmap '" + path + "'");
        // The mask's size is checked from the header, before the pixels: a picture the reader
        // refuses in its pixels (the palette indices) is refused as a mask for its size first.
        const bool reader_refused = lines[0].starts_with("error: read_png()") &&
                                    !lines[0].starts_with("error: read_png() - palette index");
        EXPECT_EQ(mask_run.output, (reader_refused ? lines[0] : "error: illegal mask bitmap size") +
                                       "\nerror: read mask bitmap '" + path + "'\n");
    }
    ASSERT_FALSE(decoded.empty());

    sheets_script_lines(python, grid_arguments, dir.path());
    for (size_t k : decoded) {
        SCOPED_TRACE(rows[k].file + ", its grid re-saved by Pillow");
        const std::vector<std::string> expected = split(expectations[k], ' ');
        const std::string picture = "g" + std::to_string(k) + ".png";
        const std::string out = "c" + std::to_string(k);
        fs::create_directory(dir / out);
        const command_result run = run_vornakest({"-d", "demo.fdi", "-s", picture, "-m", picture,
                                                  "--export-sheets", "--output-dir", out},
                                                 dir.path());
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.status, 0);
        checks.push_back({out + "/" + shapes_file, expected[0], "colours"});
        checks.push_back({out + "/" + masks_file, expected[1] != "-" ? expected[1] : expected[2],
                          "mask picture"});
    }

    arguments = {"sheet"};
    for (const sheet_check& check : checks) arguments.push_back(check.sheet);
    const std::vector<std::string> pillow = sheets_script_lines(python, arguments, dir.path());
    ASSERT_EQ(pillow.size(), checks.size());
    for (size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(pillow[i], checks[i].expected) << checks[i].what << ": " << checks[i].sheet;
}

// --- A shape PNG's transparency as its mask ------------------------------------------------------

// Sheets of 2 x 2 pixel tiles (32 x 20 pixels) for the synthetic game: maps of 128 x 128.
constexpr uint32_t sheet_width = 32;
constexpr uint32_t sheet_height = 20;
constexpr size_t sheet_pixels = size_t{sheet_width} * sheet_height;

// A shape PNG and the BMP shape picture and mask picture it stands for.
struct stand_in {
    const char* name;
    png_picture png;
    std::vector<uint8_t> shapes_bmp;
    std::vector<uint8_t> see_through;  // one byte a pixel, 1 see-through; empty: no mask
};

std::vector<uint8_t> mask_bmp(const std::vector<uint8_t>& see_through) {
    return reference_bmp(reference_header(sheet_width, sheet_height, 1),
                         {{0, 0, 0, 0}, {255, 255, 255, 0}}, see_through);
}

std::vector<stand_in> stand_ins() {
    std::mt19937 random(11);
    const auto byte = [&] { return static_cast<uint8_t>(random()); };
    std::vector<uint8_t> bgr(sheet_pixels * 3), see(sheet_pixels);
    for (uint8_t& b : bgr) b = byte();
    for (uint8_t& s : see) s = random() % 3 == 0;
    // Alpha on either side of 128, down to the values next to it.
    const auto alpha = [&](size_t i) {
        const uint8_t within = i % 7 == 0 ? 0 : byte() % 128;
        return static_cast<uint8_t>(see[i] ? 127 - within : 128 + within);
    };
    const std::vector<uint8_t> colours_bmp =
        reference_bmp(reference_header(sheet_width, sheet_height, 24), {}, bgr);
    const auto picture = [](int colour_type, int bit_depth, bool interlaced) {
        png_picture p;
        p.width = sheet_width;
        p.height = sheet_height;
        p.colour_type = colour_type;
        p.bit_depth = bit_depth;
        p.interlaced = interlaced;
        return p;
    };
    std::vector<stand_in> cases;

    stand_in rgba8{"RGBA, 8 bits", picture(6, 8, false), colours_bmp, see};
    stand_in rgba16{"RGBA, 16 bits, interlaced", picture(6, 16, true), colours_bmp, see};
    stand_in rgb{"RGB, no transparency", picture(2, 8, false), colours_bmp, {}};
    for (size_t i = 0; i < sheet_pixels; ++i) {
        const uint8_t* c = &bgr[3 * i];
        const uint8_t a = alpha(i);
        rgba8.png.samples.insert(rgba8.png.samples.end(), {c[2], c[1], c[0], a});
        // The low bytes are not part of the colour.
        rgba16.png.samples.insert(rgba16.png.samples.end(),
                                  {uint16_t(c[2] << 8 | byte()), uint16_t(c[1] << 8 | byte()),
                                   uint16_t(c[0] << 8 | byte()), uint16_t(a << 8 | byte())});
        rgb.png.samples.insert(rgb.png.samples.end(), {c[2], c[1], c[0]});
    }
    cases.insert(cases.end(), {rgba8, rgba16, rgb});

    // Grey and alpha: the equivalent BMP holds the grey levels as colours.
    stand_in grey{"grey and alpha, 8 bits", picture(4, 8, false), {}, see};
    std::vector<uint8_t> grey_bgr;
    for (size_t i = 0; i < sheet_pixels; ++i) {
        grey.png.samples.insert(grey.png.samples.end(), {bgr[3 * i], alpha(i)});
        grey_bgr.insert(grey_bgr.end(), 3, bgr[3 * i]);
    }
    grey.shapes_bmp = reference_bmp(reference_header(sheet_width, sheet_height, 24), {}, grey_bgr);
    cases.push_back(grey);

    // A tRNS colour: the see-through pixels take it, and no other pixel has it.
    stand_in keyed{"RGB with a tRNS colour", picture(2, 8, true), {}, see};
    keyed.png.transparency = {0, 1, 0, 2, 0, 3};
    std::vector<uint8_t> keyed_bgr = bgr;
    for (size_t i = 0; i < sheet_pixels; ++i) {
        uint8_t* c = &keyed_bgr[3 * i];
        if (see[i])
            c[2] = 1, c[1] = 2, c[0] = 3;
        else if (c[2] == 1 && c[1] == 2 && c[0] == 3)
            c[0] = 4;
        keyed.png.samples.insert(keyed.png.samples.end(), {c[2], c[1], c[0]});
    }
    keyed.shapes_bmp =
        reference_bmp(reference_header(sheet_width, sheet_height, 24), {}, keyed_bgr);
    cases.push_back(keyed);

    // A 4-bit palette whose entries 8 to 15 are see-through by tRNS: the BMP picture is the
    // same indices and palette.
    stand_in indexed{"palette, 4 bits, tRNS", picture(3, 4, false), {}, {}};
    std::vector<palette_entry> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back({byte(), byte(), byte(), 0});
        indexed.png.palette.insert(indexed.png.palette.end(),
                                   {palette.back().red, palette.back().green, palette.back().blue});
        indexed.png.transparency.push_back(static_cast<uint8_t>(i < 8 ? 128 + i : 127 - i));
    }
    std::vector<uint8_t> indices;
    for (size_t i = 0; i < sheet_pixels; ++i) {
        indices.push_back(static_cast<uint8_t>(random() % 16));
        indexed.png.samples.push_back(indices.back());
        indexed.see_through.push_back(indices.back() >= 8);
    }
    indexed.shapes_bmp =
        reference_bmp(reference_header(sheet_width, sheet_height, 4), palette, indices);
    cases.push_back(indexed);
    return cases;
}

TEST(RunPngPictures, ShapeTransparencyStandsForAMaskPicture) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, build_game_files({})));
    for (const stand_in& c : stand_ins()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "runs");
        write_file_bytes(dir / "shapes.png", encode_png(c.png));
        write_file_bytes(dir / "shapes.bmp", c.shapes_bmp);
        const bool masked = !c.see_through.empty();
        if (masked)
            write_file_bytes(dir / "mask.bmp", mask_bmp(c.see_through));
        std::vector<uint8_t> inverse(sheet_pixels, 1);
        if (masked)
            for (size_t i = 0; i < sheet_pixels; ++i) inverse[i] = !c.see_through[i];
        write_file_bytes(dir / "other.bmp", mask_bmp(inverse));

        // The PNG alone, then with "-M", then with a mask picture of its own; against the BMP
        // picture with the PNG's mask (if any), with "-M", with the same mask picture.
        const std::vector<std::vector<std::string>> variants = {{}, {"-M"}, {"-m", "other.bmp"}};
        for (size_t v = 0; v < variants.size(); ++v) {
            const std::vector<std::string>& variant = variants[v];
            SCOPED_TRACE(variant.empty() ? "alone" : variant[0]);
            const std::string png_out = "runs/png" + std::to_string(v);
            const std::string bmp_out = "runs/bmp" + std::to_string(v);
            fs::create_directories(dir / png_out);
            fs::create_directories(dir / bmp_out);
            std::vector<std::string> png_arguments = {
                "-d", "game.fdi", "-s", "shapes.png", "--export-sheets", "--output-dir", png_out};
            std::vector<std::string> bmp_arguments = {
                "-d", "game.fdi", "-s", "shapes.bmp", "--export-sheets", "--output-dir", bmp_out};
            if (variant.empty() && masked)
                bmp_arguments.insert(bmp_arguments.end(), {"-m", "mask.bmp"});
            png_arguments.insert(png_arguments.end(), variant.begin(), variant.end());
            bmp_arguments.insert(bmp_arguments.end(), variant.begin(), variant.end());
            const command_result png_run = run_vornakest(png_arguments, dir.path());
            const command_result bmp_run = run_vornakest(bmp_arguments, dir.path());
            EXPECT_EQ(png_run.output, "");
            EXPECT_EQ(png_run.status, 0);
            EXPECT_EQ(bmp_run.output, "");
            EXPECT_EQ(bmp_run.status, 0);
            // The 31 maps, the shape sheet, and a mask sheet where a mask is in use.
            const bool mask_in_use = variant.empty() ? masked : variant[0] == "-m";
            EXPECT_EQ(files_in(dir / png_out).size(), 32u + mask_in_use);
            expect_same_files(dir / png_out, dir / bmp_out);
        }
        // The mask matters: without it the BMP picture draws other maps.
        if (masked) {
            const command_result unmasked = run_vornakest(
                {"-d", "game.fdi", "-s", "shapes.bmp", "--output-dir", "runs/bmp1", "--overwrite"},
                dir.path());
            ASSERT_EQ(unmasked.status, 0) << unmasked.output;
            size_t same = 0;
            for (const map_entry& entry : map_catalogue)
                same += read_file_bytes(dir / "runs/png0" / entry.file_name) ==
                        read_file_bytes(dir / "runs/bmp1" / entry.file_name);
            EXPECT_LT(same, map_count);
        }
    }
}

// --- Hostile files -------------------------------------------------------------------------------

struct hostile_case {
    const char* name;
    std::vector<uint8_t> file;
    std::string lines;  // what the picture's reader prints, before the run's line
};

std::vector<hostile_case> hostile_cases() {
    png_picture rgb;
    rgb.width = sheet_width;
    rgb.height = sheet_height;
    for (size_t i = 0; i < sheet_pixels * 3; ++i)
        rgb.samples.push_back(static_cast<uint16_t>(i * 37 % 256));
    const std::vector<uint8_t> good = encode_png(rgb);

    png_picture one = rgb;
    one.width = one.height = 1;
    one.samples.resize(3);
    const auto sized = [&](uint32_t width, uint32_t height, int colour_type) {
        std::vector<png_chunk> chunks = png_picture_chunks(one);
        std::vector<uint8_t> ihdr;
        append_be32(ihdr, width);
        append_be32(ihdr, height);
        ihdr.insert(ihdr.end(), {8, uint8_t(colour_type), 0, 0, 0});
        find_png_chunk(chunks, "IHDR").data = ihdr;
        return join_png_chunks(chunks);
    };

    std::vector<png_chunk> bad_crc = png_picture_chunks(rgb);
    find_png_chunk(bad_crc, "IDAT").bad_crc = true;

    png_picture short_palette = rgb;
    short_palette.colour_type = 3;
    short_palette.bit_depth = 4;
    short_palette.samples.clear();
    for (size_t i = 0; i < sheet_pixels; ++i) short_palette.samples.push_back(i % 16);
    short_palette.palette = {0, 0, 0, 255, 255, 255, 9, 9, 9};

    // The last Adam7 pass, every other row, is where the data ends.
    png_picture deep = rgb;
    deep.colour_type = 6;
    deep.bit_depth = 16;
    deep.interlaced = true;
    deep.samples.clear();
    for (size_t i = 0; i < sheet_pixels * 4; ++i)
        deep.samples.push_back(static_cast<uint16_t>(i * 2557));
    std::vector<png_chunk> cut = png_picture_chunks(deep);
    std::vector<uint8_t>& data = find_png_chunk(cut, "IDAT").data;
    data.resize(data.size() - 400);

    std::vector<png_chunk> no_data = png_picture_chunks(rgb);
    find_png_chunk(no_data, "IDAT").data.clear();

    return {
        {"100000 x 100000 pixels in a tiny file", sized(100000, 100000, 2),
         "error: read_png() - picture size 100000 x 100000 too large\n"},
        {"30000 x 30000 pixels in a tiny file", sized(30000, 30000, 0),
         "error: read_png() - picture size 30000 x 30000 too large for the file\n"},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
         "error: read_png() - file ends early\n"},
        {"bad CRC", join_png_chunks(bad_crc), "error: read_png() - IDAT: CRC error\n"},
        {"palette index beyond the palette", encode_png(short_palette),
         "error: read_png() - palette index 3 out of range (palette size 3)\n"},
        {"16 bits interlaced, data cut short", join_png_chunks(cut),
         "error: read_png() - Not enough image data\n"},
        {"no pixel data", join_png_chunks(no_data), "error: read_png() - Not enough image data\n"},
        {"signature alone", std::vector<uint8_t>(good.begin(), good.begin() + 8),
         "error: read_png() - file ends early\n"},
        // Not a PNG, so read as a BMP picture, with the lines of one.
        {"zero bytes",
         {},
         "error: read_bitmap() - can't read bitmap header\nerror: read 'hostile.png'\n"},
    };
}

TEST(RunPngPictures, HostileFilesEndTheRunBeforeAnythingIsWritten) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, build_game_files({})));
    write_file_bytes(dir / "shapes.bmp",
                     reference_bmp(reference_header(sheet_width, sheet_height, 24), {},
                                   sample_pixels(sheet_width, sheet_height, 24)));
    fs::create_directory(dir / "out");
    for (const hostile_case& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        write_file_bytes(dir / "hostile.png", c.file);
        const command_result as_shapes = run_vornakest(
            {"-d", "game.fdi", "-s", "hostile.png", "--export-sheets", "--output-dir", "out"},
            dir.path());
        EXPECT_EQ(as_shapes.output, c.lines + "error: read shape bitmap 'hostile.png'\n");
        EXPECT_EQ(as_shapes.status, 1);
        const command_result as_mask =
            run_vornakest({"-d", "game.fdi", "-s", "shapes.bmp", "-m", "hostile.png",
                           "--export-sheets", "--output-dir", "out"},
                          dir.path());
        EXPECT_EQ(as_mask.output, c.lines + "error: read mask bitmap 'hostile.png'\n");
        EXPECT_EQ(as_mask.status, 1);
        EXPECT_TRUE(files_in(dir / "out").empty());
    }
}

#ifndef VORNAKEST_SANITIZED  // the sanitizers need more address space than the limit
// 124,598 bytes claiming 32000 x 32000 pixels of 1-bit grey, interlaced, with tRNS: its
// zeros deflate within the file's length. Read whole, it took 4 GB (pixels, alpha and a copy
// of both for the passes) before its tiles were found too large. In 256 MB of address space
// it is refused from its header, as shapes and as a mask.
TEST(RunPngPictures, SmallFileClaimingGigabytesIsRefusedFromItsHeader) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, build_game_files({})));
    write_file_bytes(dir / "shapes.bmp",
                     reference_bmp(reference_header(sheet_width, sheet_height, 24), {},
                                   sample_pixels(sheet_width, sheet_height, 24)));
    fs::copy_file(
        fs::path(SOURCE_DIR) / "fuzz/regressions/png_read/small-file-claiming-4gb-interlaced",
        dir / "huge.png");
    const std::string limited = "ulimit -v 262144; exec " + shell_quote(VORNAKEST_EXE);
    const command_result as_shapes =
        run_command(limited + " -d game.fdi -s huge.png --export-sheets", dir.path());
    EXPECT_EQ(
        as_shapes.output,
        "error: shape tiles too large for a map picture\nerror: read shape bitmap 'huge.png'\n");
    EXPECT_EQ(as_shapes.status, 1);
    const command_result as_mask =
        run_command(limited + " -d game.fdi -s shapes.bmp -m huge.png", dir.path());
    EXPECT_EQ(as_mask.output,
              "error: illegal mask bitmap size\nerror: read mask bitmap 'huge.png'\n");
    EXPECT_EQ(as_mask.status, 1);
}
#endif

// --- The editing loop ----------------------------------------------------------------------------

// The colours of a BMP map (red, green, blue, rows from the top), hashed: maps of different
// bit counts compare by what they show. (A quick hash: a map holds 12 MB of colours.)
std::string map_colours(const fs::path& path) {
    const scoped_file file(std::fopen(path.c_str(), "rb"));
    if (file.get() == nullptr)
        return "missing";
    bitmap_header header{};
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    const int result = read_bitmap(file.get(), &header, &palette, &pixels, 0);
    const malloc_ptr<palette_entry> palette_owner(palette);
    const malloc_ptr<uint8_t> pixels_owner(pixels);
    if (result < 0)
        return "unreadable";
    const std::vector<uint8_t> rgb =
        pixels_as_rgb(header.width, header.height, header.bit_count, palette, pixels);
    return std::to_string(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size())));
}

// A shape sheet re-saved by another program, as a person editing the tile art would.
struct edit_case {
    const char* name;
    bool imagemagick;    // else Pillow
    const char* how;     // ImageMagick's output format, or the mode Pillow saves
    bool mask_as_alpha;  // the mask sheet went into the picture as its alpha
    int colour_type;     // of the PNG written, or -1 where the program chooses
};
const edit_case edits[] = {
    {"ImageMagick PNG", true, "PNG:", false, -1},
    {"ImageMagick PNG8", true, "PNG8:", false, 3},
    {"ImageMagick PNG24", true, "PNG24:", false, 2},
    {"ImageMagick PNG32, mask as alpha", true, "PNG32:", true, 6},
    {"Pillow P", false, "P", false, 3},
    {"Pillow RGB", false, "RGB", false, 2},
    {"Pillow RGBA, mask as alpha", false, "RGBA", true, 6},
};

// Exports the disk's sheets with its maps, re-saves the shape sheet each way, and renders from
// it (with the mask sheet, unless the picture carries it): the maps show what the disk's show.
void expect_edits_render_the_disk(const scratch_dir& dir, const std::string& image,
                                  const std::string& convert, const std::string& python) {
    SCOPED_TRACE(image);
    fs::remove_all(dir / "disk");
    fs::create_directory(dir / "disk");
    const command_result exported =
        run_vornakest({"-d", image, "--export-sheets", "--output-dir", "disk"}, dir.path());
    ASSERT_EQ(exported.status, 0) << exported.output;
    std::vector<std::string> expected;
    for (const map_entry& entry : map_catalogue)
        expected.push_back(map_colours(dir / "disk" / entry.file_name));

    for (const edit_case& e : edits) {
        const std::string& tool = e.imagemagick ? convert : python;
        if (tool.empty())
            continue;
        SCOPED_TRACE(e.name);
        const std::string shapes = "disk/" + shapes_file;
        const std::string masks = "disk/" + masks_file;
        std::string command = shell_quote(tool) + " ";
        if (!e.imagemagick)
            command += shell_quote(sheets_script) + " edit " + e.how + " " + shapes + " " + masks +
                       " edited.png";
        else if (e.mask_as_alpha)
            command += shapes + " \\( " + masks +
                       " -negate \\) -alpha off -compose CopyOpacity -composite " + e.how +
                       "edited.png";
        else
            command += shapes + " " + e.how + "edited.png";
        const command_result edited = run_command(command, dir.path());
        ASSERT_EQ(edited.status, 0) << edited.output;
        const std::vector<uint8_t> png = read_file_bytes(dir / "edited.png");
        ASSERT_GT(png.size(), 26u);
        if (e.colour_type >= 0) {
            EXPECT_EQ(png[25], e.colour_type);
        }

        fs::remove_all(dir / "edit");
        fs::create_directory(dir / "edit");
        std::vector<std::string> arguments = {"-d",         image,          "-s",
                                              "edited.png", "--output-dir", "edit"};
        if (!e.mask_as_alpha)
            arguments.insert(arguments.end(), {"-m", masks});
        const command_result rendered = run_vornakest(arguments, dir.path());
        EXPECT_EQ(rendered.output, "");
        ASSERT_EQ(rendered.status, 0);
        for (size_t k = 0; k < map_count; ++k) {
            EXPECT_EQ(map_colours(dir / "edit" / map_catalogue[k].file_name), expected[k])
                << map_catalogue[k].file_name;
        }
    }
}

TEST(RunPngPictures, SheetsEditedElsewhereRenderTheDisksMaps) {
    const std::string convert = imagemagick_convert();
    const std::string python = python_with_pillow();
    if (convert.empty() && python.empty())
        GTEST_SKIP() << "neither ImageMagick nor Pillow installed";
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    expect_edits_render_the_disk(dir, "demo.fdi", convert, python);
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mcopy missing";
    const command_result made = make_mtools_image(dir.path(), make_demo_files(), "mtools.fdi");
    ASSERT_EQ(made.status, 0) << made.output;
    expect_edits_render_the_disk(dir, "mtools.fdi", convert, python);
}

}  // namespace
