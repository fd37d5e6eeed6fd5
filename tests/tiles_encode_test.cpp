// The tile encoder: sheets back into the bytes of the three tile files. Checked against the
// demo tool's own planar encoder and against sheets that Pillow and ImageMagick saved.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "png_fixtures.h"
#include "test_support.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"
#include "tiles/tile_encode.h"

namespace {

using file_set = std::array<std::vector<uint8_t>, 3>;

// The demo disk's three tile files, in tile_file_layouts order.
file_set demo_tile_files() {
    file_set set;
    for (const fat12_file& file : make_demo_files()) {
        for (size_t k = 0; k < set.size(); ++k)
            if (file.name == tile_file_layouts[k].name)
                set[k] = file.data;
    }
    return set;
}

std::array<tile_file, 3> views(file_set* set) {
    std::array<tile_file, 3> files{};
    for (size_t k = 0; k < files.size(); ++k) {
        const tile_file_layout& layout = tile_file_layouts[k];
        files[k] = {layout.name, (*set)[k].data(), static_cast<int32_t>((*set)[k].size()),
                    layout.tile_count, layout.first_row};
    }
    return files;
}

// The sheet of one byte per pixel (0 to 15) that the files decode to.
std::vector<uint8_t> decode_all(file_set set) {
    std::vector<uint8_t> sheet(disk_sheet_width * disk_sheet_height);
    for (const tile_file& file : views(&set)) decode_tile_file(sheet.data(), &file);
    return sheet;
}

struct encode_outcome {
    int result;
    std::string printed;
    file_set files;
};

encode_outcome encode(const tile_sheet* shapes, const tile_sheet* masks, file_set files) {
    encode_outcome outcome{-1, "", std::move(files)};
    std::array<tile_file, 3> view = views(&outcome.files);
    outcome.printed =
        capture_stdout([&] { outcome.result = encode_tile_sheets(shapes, masks, view.data(), 3); });
    return outcome;
}

// A 512 x 320 sheet that borrows the pixels (and palette); the vectors outlive it.
tile_sheet sheet_of(std::vector<uint8_t>* pixels, int bit_count,
                    std::vector<palette_entry>* palette) {
    return tile_sheet{32,
                      32,
                      16,
                      10,
                      bit_count,
                      (bit_count + 7) / 8,
                      pixels->data(),
                      palette != nullptr ? palette->data() : nullptr};
}

std::vector<palette_entry> disk_colours() {
    return std::vector<palette_entry>(disk_palette, disk_palette + 16);
}

std::vector<uint8_t> see_through_of(const std::vector<uint8_t>& sheet) {
    std::vector<uint8_t> mask(sheet.size());
    for (size_t i = 0; i < sheet.size(); ++i) mask[i] = sheet[i] >> 3;
    return mask;
}

// The sheet's pixels as blue, green, red from the disk palette.
std::vector<uint8_t> as_24_bits(const std::vector<uint8_t>& sheet) {
    std::vector<uint8_t> out;
    for (uint8_t v : sheet)
        out.insert(out.end(), {disk_palette[v].blue, disk_palette[v].green, disk_palette[v].red});
    return out;
}

// Random bytes in every tile the files store, the files as long as the game's or longer.
file_set random_files(uint32_t seed) {
    std::mt19937 random(seed);
    file_set set;
    const int extra[3] = {0, 100, 0};  // bytes after the last tile are kept
    for (size_t k = 0; k < set.size(); ++k) {
        set[k].resize(tile_file_layouts[k].tile_count * disk_tile_bytes + extra[k]);
        for (uint8_t& b : set[k]) b = static_cast<uint8_t>(random());
    }
    return set;
}

TEST(TileEncode, DecodedFilesEncodeToTheirOwnBytes) {
    const file_set original = random_files(2024);
    std::vector<uint8_t> sheet = decode_all(original);
    std::vector<palette_entry> palette = disk_colours();
    std::vector<uint8_t> mask = see_through_of(sheet);
    std::vector<uint8_t> colours = as_24_bits(sheet);
    // The same colours in an 8-bit sheet whose palette has them in another order: a pixel is
    // matched by its colour, not by its index.
    std::vector<palette_entry> shuffled(256, palette_entry{1, 2, 3, 0});
    std::vector<uint8_t> indices(sheet.size());
    for (size_t i = 0; i < sheet.size(); ++i) indices[i] = static_cast<uint8_t>(200 - sheet[i]);
    for (int v = 0; v < 16; ++v)
        shuffled[200 - v] = palette_entry{disk_palette[v & 7].blue, disk_palette[v & 7].green,
                                          disk_palette[v & 7].red, 77};

    const tile_sheet four = sheet_of(&sheet, 4, &palette);
    const tile_sheet twenty_four = sheet_of(&colours, 24, nullptr);
    const tile_sheet eight = sheet_of(&indices, 8, &shuffled);
    const tile_sheet masks = sheet_of(&mask, 1, nullptr);
    // With the mask the see-through bits come from it: the files given in hold other bytes.
    const file_set other = random_files(99);
    for (const tile_sheet* shapes : {&four, &twenty_four, &eight}) {
        SCOPED_TRACE(shapes->bit_count);
        encode_outcome with_mask = encode(shapes, &masks, other);
        EXPECT_EQ(with_mask.result, 0);
        EXPECT_EQ(with_mask.printed, "");
        // Only the 100 bytes after BI1's tiles are the given file's own.
        file_set expected = original;
        std::copy(other[1].end() - 100, other[1].end(), expected[1].end() - 100);
        EXPECT_EQ(with_mask.files, expected);
        // Without a mask, the disk's see-through bits are kept.
        const encode_outcome kept = encode(shapes, nullptr, original);
        EXPECT_EQ(kept.result, 0);
        EXPECT_EQ(kept.files, original);
    }
}

// The repainted tile of the edit tests: tile 133, the sixth of U2TILE.BI1, at (160, 256) in
// the sheet. colour_at gives each pixel's new colour (0 to 7) from its place in the tile;
// the see-through bits stay. Returns the files with exactly that tile's 512 bytes changed,
// as the demo tool's own encoder gives them.
constexpr int edited_tile_left = 160;
constexpr int edited_tile_top = 256;

file_set repainted(const file_set& original, int (*colour_at)(int x, int y)) {
    tile_picture picture = make_demo_tiles(1)[5];
    for (int i = 0; i < 32 * 32; ++i)
        picture[i] = static_cast<uint8_t>((picture[i] & 8) | colour_at(i % 32, i / 32));
    file_set expected = original;
    const std::array<uint8_t, disk_tile_bytes> planar = encode_tile(picture);
    std::copy(planar.begin(), planar.end(), expected[1].begin() + 5 * disk_tile_bytes);
    EXPECT_NE(expected, original);
    return expected;
}

int diagonal_colours(int x, int y) {
    return (x * 3 + y) % 8;
}

TEST(TileEncode, ARepaintedTileChangesExactlyItsBytes) {
    const file_set original = demo_tile_files();
    std::vector<uint8_t> sheet = decode_all(original);
    std::vector<palette_entry> palette = disk_colours();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t& pixel =
                sheet[static_cast<size_t>(edited_tile_top + y) * 512 + edited_tile_left + x];
            pixel = static_cast<uint8_t>((pixel & 8) | diagonal_colours(x, y));
        }
    }
    const tile_sheet shapes = sheet_of(&sheet, 4, &palette);
    const encode_outcome outcome = encode(&shapes, nullptr, original);
    ASSERT_EQ(outcome.result, 0) << outcome.printed;
    EXPECT_EQ(outcome.files, repainted(original, diagonal_colours));
}

struct refusal_case {
    const char* name;
    void (*edit)(std::vector<uint8_t>* colours, std::vector<uint8_t>* mask);
    const char* printed;
};

void paint(std::vector<uint8_t>* colours, int x, int y, uint32_t rgb) {
    uint8_t* pixel = colours->data() + 3 * (static_cast<size_t>(y) * 512 + x);
    pixel[0] = static_cast<uint8_t>(rgb);
    pixel[1] = static_cast<uint8_t>(rgb >> 8);
    pixel[2] = static_cast<uint8_t>(rgb >> 16);
}

const refusal_case refusals[] = {
    {"a colour the files do not hold",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>*) { paint(c, 163, 7, 0xFF8000); },
     "error: tile 5: pixel (163, 7) has colour #FF8000, not one of the disk's 8 colours\n"},
    {"nearly a disk colour, in two tiles, each line with its count",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>*) {
         paint(c, 511, 0, 0xFEFEFE);
         paint(c, 511, 1, 0xFFFFFE);
         paint(c, 0, 319, 0x000001);
     },
     "error: tile 15: pixel (511, 0) has colour #FEFEFE, not one of the disk's 8 colours "
     "(2 pixels of the tile refused)\n"
     "error: tile 144: pixel (0, 319) has colour #000001, not one of the disk's 8 colours\n"},
    {"drawn in the first and last places no file stores",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>*) {
         paint(c, 3 * 32 + 4, 7 * 32 + 2, 0x0000FF);
         paint(c, 511, 319, 0xFFFFFF);
     },
     "error: tile 115: pixel (100, 226) is drawn, but the tile files do not store tile 115\n"
     "error: tile 159: pixel (511, 319) is drawn, but the tile files do not store tile 159\n"},
    {"see-through in a place no file stores, and another colour there",
     [](std::vector<uint8_t>* c, std::vector<uint8_t>* m) {
         (*m)[static_cast<size_t>(8 * 32 + 1) * 512 + 13 * 32] = 1;
         paint(c, 14 * 32 + 5, 9 * 32, 0x123456);
     },
     "error: tile 141: pixel (416, 257) is drawn, but the tile files do not store tile 141\n"
     "error: tile 158: pixel (453, 288) is drawn, but the tile files do not store tile 158\n"},
};

TEST(TileEncode, RefusedPixelsNameTileAndPixelAndLeaveTheFiles) {
    const file_set original = demo_tile_files();
    const std::vector<uint8_t> sheet = decode_all(original);
    for (const refusal_case& c : refusals) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> colours = as_24_bits(sheet);
        std::vector<uint8_t> mask = see_through_of(sheet);
        c.edit(&colours, &mask);
        const tile_sheet shapes = sheet_of(&colours, 24, nullptr);
        const tile_sheet masks = sheet_of(&mask, 1, nullptr);
        const encode_outcome outcome = encode(&shapes, &masks, original);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.printed, c.printed);
        EXPECT_EQ(outcome.files, original);
    }
}

TEST(TileEncode, ProblemLinesStopAtTheCap) {
    const file_set original = demo_tile_files();
    std::vector<uint8_t> colours(512 * 320 * 3, 0x80);  // grey everywhere: every tile refused
    const tile_sheet shapes = sheet_of(&colours, 24, nullptr);
    const encode_outcome outcome = encode(&shapes, nullptr, original);
    EXPECT_EQ(outcome.result, -1);
    std::string expected;
    for (int tile = 0; tile < tile_encode_problem_lines; ++tile) {
        expected += "error: tile " + std::to_string(tile) + ": pixel (" +
                    std::to_string(tile % 16 * 32) + ", " + std::to_string(tile / 16 * 32) +
                    ") has colour #808080, not one of the disk's 8 colours (1024 pixels of "
                    "the tile refused)\n";
    }
    EXPECT_EQ(outcome.printed, expected);
    EXPECT_EQ(outcome.files, original);
}

TEST(TileEncode, OtherTileSizesAreRefused) {
    const file_set original = demo_tile_files();
    std::vector<uint8_t> pixels(1024 * 640);
    std::vector<palette_entry> palette = disk_colours();
    tile_sheet big = sheet_of(&pixels, 4, &palette);
    big.tile_width = big.tile_height = 64;
    encode_outcome outcome = encode(&big, nullptr, original);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.printed,
              "error: tiles of 64 x 64 pixels; the tile files hold tiles of 32 x 32\n");
    EXPECT_EQ(outcome.files, original);
    // A mask of another grid than the shapes' is refused the same way.
    tile_sheet shapes = sheet_of(&pixels, 4, &palette);
    tile_sheet small_mask = sheet_of(&pixels, 1, nullptr);
    small_mask.tile_width = 16;
    small_mask.tile_height = 8;
    outcome = encode(&shapes, &small_mask, original);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.printed,
              "error: tiles of 16 x 8 pixels; the tile files hold tiles of 32 x 32\n");
}

// Encodes the pictures as a run reads them: the mask from the mask picture, else from the
// shape picture's own transparency, else none.
encode_outcome encode_pictures(const std::filesystem::path& shapes_path,
                               const std::filesystem::path& masks_path, const file_set& files) {
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    std::string printed = capture_stdout([&] {
        EXPECT_EQ(read_shape_bitmap(shapes_path.c_str(), shapes.get(), 16, 10,
                                    masks_path.empty() ? masks.get() : nullptr),
                  0);
        if (!masks_path.empty()) {
            EXPECT_EQ(read_mask_bitmap(masks_path.c_str(), masks.get(), shapes.get()->tile_width,
                                       shapes.get()->tile_height, 16, 10),
                      0);
        }
    });
    EXPECT_EQ(printed, "") << shapes_path;
    return encode(shapes.get(), masks.get(), files);
}

// The demo disk's sheets exported as BMP into "bmp" and as PNG into "png".
void export_demo_sheets(const scratch_dir& dir) {
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    for (const std::string format : {"bmp", "png"}) {
        std::filesystem::create_directories(dir / format);
        std::vector<std::string> arguments = {"-d",        "demo.fdi",     "--export-sheets",
                                              "--no-maps", "--output-dir", format};
        if (format == "png")
            arguments.push_back("--png");
        const command_result result = run_vornakest(arguments, dir.path());
        ASSERT_EQ(result.status, 0) << result.output;
    }
}

// The files with every tile's see-through plane (its first 128 bytes) cleared.
file_set without_see_through(file_set set) {
    for (std::vector<uint8_t>& file : set)
        for (size_t tile = 0; tile + disk_tile_bytes <= file.size(); tile += disk_tile_bytes)
            std::fill_n(file.begin() + tile, disk_tile_bytes / 4, 0);
    return set;
}

TEST(TileEncode, ExportedSheetsEncodeToTheDisksOwnFiles) {
    scratch_dir dir;
    ASSERT_NO_FATAL_FAILURE(export_demo_sheets(dir));
    const file_set original = demo_tile_files();
    const file_set cleared = without_see_through(original);
    ASSERT_NE(cleared, original);
    struct pair {
        const char* shapes;
        const char* masks;
        bool mask_in_pictures;  // else the disk's see-through bits are kept
    };
    std::vector<pair> pairs = {{"bmp/u2.shapes.bmp", "bmp/u2.masks.bmp", true},
                               {"png/u2.shapes.png", "png/u2.masks.png", true},
                               {"bmp/u2.shapes.bmp", "", false},
                               {"png/u2.shapes.png", "", false}};
    // The tilesets of --export-tiled: the opaque one, and the RGBA one whose alpha is the mask.
    if (build_writes_tiled_files()) {
        const command_result result = run_vornakest(
            {"-d", "demo.fdi", "--export-tiled", "--map", "0", "--no-maps", "--output-dir", "png"},
            dir.path());
        ASSERT_EQ(result.status, 0) << result.output;
        pairs.insert(pairs.end(),
                     {{"png/u2.tiles.png", "", false}, {"png/u2.overlays.png", "", true}});
    }
    for (const pair& p : pairs) {
        SCOPED_TRACE(std::string(p.shapes) + " " + p.masks);
        // Where the pictures carry the see-through bits, the disk's are not needed.
        const encode_outcome outcome = encode_pictures(
            dir / p.shapes, *p.masks ? dir / p.masks : "", p.mask_in_pictures ? cleared : original);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.printed, "");
        EXPECT_TRUE(outcome.files == original);
    }
}

// Tile 133 of the exported PNG sheet repainted by Pillow in the diagonal colours, saved as a
// palette PNG ("pillow.png") and as a 24-bit BMP ("pillow.bmp"; Pillow's palette BMP files
// have a short palette, which the BMP reader refuses).
void repaint_with_pillow(const scratch_dir& dir, const std::string& python) {
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "for y in range(32):\n"
        "    for x in range(32):\n"
        "        im.putpixel((160 + x, 256 + y), (x * 3 + y) % 8)\n"
        "im.save('pillow.png')\n"
        "im.convert('RGB').save('pillow.bmp')\n";
    write_file_bytes(dir / "edit.py", std::vector<uint8_t>(script.begin(), script.end()));
    const command_result edited =
        run_command(shell_quote(python) + " edit.py png/u2.shapes.png", dir.path());
    ASSERT_EQ(edited.status, 0) << edited.output;
}

TEST(TileEncode, PillowRepaintedTileLandsInItsBytes) {
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "Pillow not installed";
    scratch_dir dir;
    ASSERT_NO_FATAL_FAILURE(export_demo_sheets(dir));
    ASSERT_NO_FATAL_FAILURE(repaint_with_pillow(dir, python));
    const file_set original = demo_tile_files();
    const file_set expected = repainted(original, diagonal_colours);
    for (const char* name : {"pillow.png", "pillow.bmp"}) {
        SCOPED_TRACE(name);
        const encode_outcome outcome =
            encode_pictures(dir / name, dir / "png/u2.masks.png", original);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.printed, "");
        EXPECT_TRUE(outcome.files == expected);
    }
}

int halves_cyan_red(int x, int) {
    return x < 16 ? 5 : 2;
}

// The same tile repainted by ImageMagick: red, its left half cyan; from the PNG sheet to a
// PNG and from the BMP sheet to a version-3 BMP.
TEST(TileEncode, ImageMagickRepaintedTileLandsInItsBytes) {
    const std::string convert = imagemagick_convert();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick not installed";
    scratch_dir dir;
    ASSERT_NO_FATAL_FAILURE(export_demo_sheets(dir));
    const std::string draw =
        " +antialias -fill '#FF0000' -draw 'rectangle 160,256 191,287'"
        " -fill '#00FFFF' -draw 'rectangle 160,256 175,287' ";
    for (const std::string& command :
         {shell_quote(convert) + " png/u2.shapes.png" + draw + "magick.png",
          shell_quote(convert) + " bmp/u2.shapes.bmp" + draw + "BMP3:magick.bmp"}) {
        const command_result edited = run_command(command, dir.path());
        ASSERT_EQ(edited.status, 0) << command << "\n" << edited.output;
    }

    const file_set original = demo_tile_files();
    const file_set expected = repainted(original, halves_cyan_red);
    for (const char* name : {"magick.png", "magick.bmp"}) {
        SCOPED_TRACE(name);
        const encode_outcome outcome =
            encode_pictures(dir / name, dir / "bmp/u2.masks.bmp", original);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.printed, "");
        EXPECT_TRUE(outcome.files == expected);
    }
}

// A PNG has no fourth palette byte. A 4-bit sheet in the disk's 16 colours reads back with
// the disk palette exactly; any other palette keeps fourth bytes of 0.
TEST(TileEncode, PngSheetInTheDiskColoursReadsBackAsTheDiskPalette) {
    scratch_dir dir;
    png_picture picture;
    picture.width = 32;
    picture.height = 20;
    picture.colour_type = 3;
    picture.bit_depth = 4;
    picture.samples.assign(size_t{32} * 20, 9);
    for (const palette_entry& e : disk_palette)
        picture.palette.insert(picture.palette.end(), {e.red, e.green, e.blue});
    png_picture eight_bits = picture;
    eight_bits.bit_depth = 8;
    png_picture one_off = picture;
    one_off.palette[3 * 12 + 1] = 254;
    struct palette_case {
        const char* name;
        const png_picture* png;
        bool disk;
    };
    for (const palette_case& c : {palette_case{"disk colours, 4 bits", &picture, true},
                                  palette_case{"disk colours, 8 bits", &eight_bits, false},
                                  palette_case{"one colour off", &one_off, false}}) {
        SCOPED_TRACE(c.name);
        write_file_bytes(dir / "sheet.png", encode_png(*c.png));
        scoped_tile_sheet sheet;
        ASSERT_EQ(read_shape_bitmap((dir / "sheet.png").c_str(), sheet.get(), 16, 10), 0);
        for (int i = 0; i < 16; ++i) {
            const palette_entry& read = sheet.get()->palette[i];
            EXPECT_EQ(read.reserved, c.disk ? disk_palette[i].reserved : 0) << i;
            EXPECT_EQ(read.red, c.png->palette[3 * i]) << i;
        }
    }
}

// So maps drawn from the exported PNG sheets are the very bytes of the maps drawn from the
// disk.
TEST(TileEncode, MapsFromExportedPngSheetsAreTheDisksMaps) {
    scratch_dir dir;
    ASSERT_NO_FATAL_FAILURE(export_demo_sheets(dir));
    for (const char* folder : {"from-disk", "from-png"})
        std::filesystem::create_directories(dir / folder);
    command_result result =
        run_vornakest({"-d", "demo.fdi", "--output-dir", "from-disk"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    result = run_vornakest({"-d", "demo.fdi", "-s", "png/u2.shapes.png", "-m", "png/u2.masks.png",
                            "--output-dir", "from-png"},
                           dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    for (const map_entry& entry : map_catalogue) {
        const std::vector<uint8_t> disk = read_file_bytes(dir / "from-disk" / entry.file_name);
        ASSERT_FALSE(disk.empty()) << entry.file_name;
        EXPECT_TRUE(disk == read_file_bytes(dir / "from-png" / entry.file_name)) << entry.file_name;
    }
}

// --save-disk with the pictures of -s and -m: unedited exported sheets give the input image
// byte for byte.
TEST(TileEncode, SaveDiskOfUneditedSheetsIsTheInputImage) {
    scratch_dir dir;
    ASSERT_NO_FATAL_FAILURE(export_demo_sheets(dir));
    const std::vector<uint8_t> input = read_file_bytes(dir / "demo.fdi");
    const std::vector<std::vector<std::string>> pictures = {
        {"-s", "png/u2.shapes.png", "-m", "png/u2.masks.png"},
        {"-s", "bmp/u2.shapes.bmp", "-m", "bmp/u2.masks.bmp"},
        {"-s", "bmp/u2.shapes.bmp"}};
    for (const std::vector<std::string>& given : pictures) {
        SCOPED_TRACE(given[1]);
        std::vector<std::string> arguments = {"-d", "demo.fdi", "--save-disk", "new.fdi",
                                              "--overwrite"};
        arguments.insert(arguments.end(), given.begin(), given.end());
        const command_result result = run_vornakest(arguments, dir.path());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_TRUE(read_file_bytes(dir / "new.fdi") == input);
    }
}

// A tile repainted in Pillow: the saved image's files, as mcopy extracts them, are the input's
// but for that tile's 512 bytes of U2TILE.BI1, and no other byte of the image changed.
TEST(TileEncode, SaveDiskOfARepaintedTileChangesExactlyItsBytes) {
    const std::string python = python_with_pillow();
    if (python.empty() || !have_program("mcopy"))
        GTEST_SKIP() << "Pillow or mtools not installed";
    scratch_dir dir;
    ASSERT_NO_FATAL_FAILURE(export_demo_sheets(dir));
    ASSERT_NO_FATAL_FAILURE(repaint_with_pillow(dir, python));
    const command_result result = run_vornakest(
        {"-d", "demo.fdi", "-s", "pillow.png", "-m", "png/u2.masks.png", "--save-disk", "new.fdi"},
        dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");

    const file_set original = demo_tile_files();
    const file_set expected = repainted(original, diagonal_colours);
    for (const fat12_file& file : make_demo_files()) {
        SCOPED_TRACE(file.name);
        const command_result copied =
            run_command("MTOOLS_SKIP_CHECK=1 mcopy -n -i new.fdi@@4096 ::" + file.name + " out.bin",
                        dir.path());
        ASSERT_EQ(copied.status, 0) << copied.output;
        const std::vector<uint8_t> out = read_file_bytes(dir / "out.bin");
        EXPECT_TRUE(out == (file.name == "U2TILE.BI1" ? expected[1] : file.data));
    }
    const std::vector<uint8_t> input = read_file_bytes(dir / "demo.fdi");
    const std::vector<uint8_t> saved = read_file_bytes(dir / "new.fdi");
    ASSERT_EQ(saved.size(), input.size());
    size_t image_changes = 0;
    for (size_t i = 0; i < saved.size(); ++i) image_changes += saved[i] != input[i];
    size_t tile_changes = 0;
    for (size_t i = 0; i < original[1].size(); ++i)
        tile_changes += original[1][i] != expected[1][i];
    EXPECT_GT(tile_changes, 0u);
    EXPECT_EQ(image_changes, tile_changes);
}

// Tile art the files cannot hold: every problem line, the caller's line, exit status 1 and no
// image written.
TEST(TileEncode, SaveDiskRefusesTileArtTheFilesCannotHold) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    std::vector<uint8_t> colours = as_24_bits(decode_all(demo_tile_files()));
    paint(&colours, 40, 3, 0x00FF80);
    paint(&colours, 41, 3, 0x00FF80);
    paint(&colours, 15 * 32, 9 * 32 + 31, 0xFFFF00);
    write_bmp_file((dir / "odd.bmp").string(), 512, 320, 24, {}, colours);
    const std::vector<palette_entry> palette = disk_colours();
    write_bmp_file((dir / "big.bmp").string(), 1024, 640, 4, palette,
                   std::vector<uint8_t>(1024 * 640));
    struct case_row {
        const char* picture;
        std::string printed;
    };
    const case_row cases[] = {
        {"odd.bmp",
         "error: tile 1: pixel (40, 3) has colour #00FF80, not one of the disk's 8 colours (2 "
         "pixels of the tile refused)\n"
         "error: tile 159: pixel (480, 319) is drawn, but the tile files do not store tile 159\n"
         "error: tile art 'odd.bmp' not written into the tile files\n"},
        {"big.bmp",
         "error: tiles of 64 x 64 pixels; the tile files hold tiles of 32 x 32\n"
         "error: tile art 'big.bmp' not written into the tile files\n"},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(c.picture);
        const command_result result = run_vornakest(
            {"-d", "demo.fdi", "-s", c.picture, "--save-disk", "new.fdi"}, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.printed);
        EXPECT_FALSE(std::filesystem::exists(dir / "new.fdi"));
    }
}

}  // namespace
