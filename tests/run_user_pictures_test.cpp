// Whole runs with the user's shape and mask pictures, and every failure line of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "platform/scoped_file.h"
#include "synthetic_game.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Shape pictures here have 2 x 2 pixel tiles: 32 x 20 pixels, maps of 128 x 128 pixels.
constexpr int tile_size = 2;
// The sheet is a grid 16 tiles across and 10 down, and tile n sits at grid column n % 16 and grid
// row n / 16.
constexpr int sheet_width = 16 * tile_size;
constexpr int sheet_height = 10 * tile_size;

// A test picture in the layout write_bmp_file takes: a palette only for 8 bits or fewer, and
// pixels row by row from the top, as bmp_pixel reads them back. bytes_per_pixel gives 1 for 1, 4
// and 8 bits, and 2, 3 or 4 for 16, 24 and 32 bits.
struct picture {
    int bit_count = 0;
    std::vector<palette_entry> palette;
    std::vector<uint8_t> pixels;  // in-memory layout: one byte per pixel up to 8 bits
    int bytes_per_pixel() const { return (bit_count + 7) / 8; }
};

void write_picture(const fs::path& path, int width, int height, const picture& p) {
    write_bmp_file(path.string(), width, height, p.bit_count, p.palette, p.pixels);
}

// A large 1-bit picture of zeros written block by block, without a pixel buffer.
void write_blank_1bit_picture(const fs::path& path, uint32_t width, uint32_t height) {
    // The header gives data_size for the padded 1-bit rows. Zeros are then written in 64 KiB
    // pieces until data_size is reached, so a picture of tens of megabytes needs no buffer of that
    // size. Palette index 0 is black, so the whole picture is black.
    bitmap_header header;
    ASSERT_EQ(make_bitmap_header(&header, width, height, 1), 0);
    scoped_file file(std::fopen(path.c_str(), "wb"));
    ASSERT_NE(file.get(), nullptr);
    const palette_entry palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    ASSERT_EQ(write_bitmap_header(file.get(), &header), 0);
    ASSERT_EQ(write_palette(file.get(), palette, 2), 0);
    const std::vector<uint8_t> zeros(1 << 16, 0);
    for (uint32_t left = header.data_size; left > 0;) {
        const size_t n = std::min<size_t>(left, zeros.size());
        ASSERT_EQ(std::fwrite(zeros.data(), 1, n, file.get()), n);
        left -= static_cast<uint32_t>(n);
    }
    // Buffered bytes may fail to reach the file only when it is closed, so the close result is
    // checked as well.
    ASSERT_TRUE(file.close());
}

// For 8 bits or fewer, the palette has 2^bits random colours and each pixel byte is an index below
// that count. For 16, 24 and 32 bits there is no palette and every byte is random. The mt19937
// passed in keeps each case reproducible from its seed.
picture random_shapes(int bit_count, std::mt19937& random) {
    picture p;
    p.bit_count = bit_count;
    // colours 0 marks direct colour: no palette, and the pixel bytes are not reduced.
    const int colours = bit_count <= 8 ? 1 << bit_count : 0;
    for (int i = 0; i < colours; ++i) {
        p.palette.push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random()), 0});
    }
    p.pixels.resize(static_cast<size_t>(sheet_width) * sheet_height * p.bytes_per_pixel());
    for (uint8_t& byte : p.pixels)
        byte = static_cast<uint8_t>(colours != 0 ? random() % colours : random());
    return p;
}

// White (see-through) on figure 50's top row and shore 105's left column, black elsewhere.
picture mask_picture(int bit_count) {
    picture p;
    p.bit_count = bit_count;
    if (bit_count == 1)
        p.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    p.pixels.assign(static_cast<size_t>(sheet_width) * sheet_height * p.bytes_per_pixel(), 0);
    auto see_through = [&](int tile, int c, int r) {
        const size_t at = static_cast<size_t>((tile / 16) * tile_size + r) * sheet_width +
                          (tile % 16) * tile_size + c;
        for (int k = 0; k < p.bytes_per_pixel(); ++k)
            p.pixels[at * p.bytes_per_pixel() + k] = bit_count == 1 ? 1 : 255;
    };
    for (int c = 0; c < tile_size; ++c) see_through(50, c, 0);
    for (int r = 0; r < tile_size; ++r) see_through(105, 0, r);
    return p;
}

// Uses the same tile-to-pixel index as see_through and returns that pixel's bytes_per_pixel bytes,
// for example 3 bytes from a 24-bit sheet.
std::vector<uint8_t> sheet_pixel(const picture& p, int tile, int c, int r) {
    const size_t at = static_cast<size_t>((tile / 16) * tile_size + r) * sheet_width +
                      (tile % 16) * tile_size + c;
    const int b = p.bytes_per_pixel();
    return {p.pixels.begin() + at * b, p.pixels.begin() + (at + 1) * b};
}

// The pixel (px, py) of a BMP file as the in-memory layout holds it: the palette index for
// 1, 4 and 8 bits, the stored bytes otherwise.
std::vector<uint8_t> bmp_pixel(const std::vector<uint8_t>& file, int px, int py) {
    const uint32_t width = bytes_le32(file, 18), height = bytes_le32(file, 22),
                   offset = bytes_le32(file, 10);
    const int bits = file[28];
    const size_t row = offset + static_cast<size_t>(height - 1 - py) *
                                    bitmap_row_size(static_cast<int32_t>(width), bits);
    switch (bits) {
        case 1:
            return {static_cast<uint8_t>(file[row + px / 8] >> (7 - px % 8) & 1)};
        case 4:
            return {static_cast<uint8_t>(px % 2 == 0 ? file[row + px / 2] >> 4
                                                     : file[row + px / 2] & 15)};
        default: {
            const size_t at = row + static_cast<size_t>(px) * (bits / 8);
            return {file.begin() + at, file.begin() + at + bits / 8};
        }
    }
}

// The image is the 1232-sector FAT12 layout holding build_game_files' files. With with_heap false,
// HEAP.DAT is left out, for the run that must report it missing.
void write_disk(const fs::path& path, bool with_heap = true) {
    std::vector<fat12_file> files;
    for (fat12_file& f : build_game_files({})) {
        if (with_heap || f.name != "HEAP.DAT")
            files.push_back(std::move(f));
    }
    write_file_bytes(path, build_fat12_image(fat12_layout::sectors_1232, files));
}

// Counts only the folder's own entries ending in ".bmp", not those in subfolders.
size_t bmp_count(const fs::path& folder) {
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder))
        count += item.path().extension() == ".bmp";
    return count;
}

struct depth_case {
    int shape_bits;
    int mask_bits;  // 0: no mask picture
};

// The disk image is shared, but each case gets a fresh folder. A case's maps and pictures
// therefore never meet another's, and the counts stay exact.
TEST(RunUserPictures, ShapeAndMaskPicturesAtEachBitDepth) {
    // Shapes at every bit depth from 1 to 32, masks at 24 and 1 bits, and two cases without any
    // mask.
    const depth_case cases[] = {{1, 24},  {4, 24}, {8, 1}, {16, 24},
                                {24, 24}, {32, 1}, {4, 0}, {24, 0}};
    std::mt19937 random(99);
    scratch_dir disk_dir;
    write_disk(disk_dir / "game.fdi");
    // An empty result means Pillow is missing, and the Pillow check below is skipped.
    const std::string python = python_with_pillow();
    for (const depth_case& dc : cases) {
        SCOPED_TRACE("shape bits " + std::to_string(dc.shape_bits) + ", mask bits " +
                     std::to_string(dc.mask_bits));
        scratch_dir dir;
        const picture shapes = random_shapes(dc.shape_bits, random);
        write_picture(dir / "shapes.bmp", sheet_width, sheet_height, shapes);
        std::vector<std::string> arguments = {"-d", (disk_dir / "game.fdi").string(), "-s",
                                              "shapes.bmp"};
        if (dc.mask_bits != 0) {
            write_picture(dir / "mask.bmp", sheet_width, sheet_height, mask_picture(dc.mask_bits));
            arguments.insert(arguments.end(), {"-m", "mask.bmp"});
        }
        const command_result result = run_vornakest(arguments, dir.path());
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 0);
        // 31 maps, shapes.bmp and mask.bmp make 33. Without a mask, mask.bmp is missing and the
        // count is 32.
        ASSERT_EQ(bmp_count(dir.path()), 33u - (dc.mask_bits == 0));  // 31 maps + the pictures

        bitmap_header expected;
        // Each map is 64 x 64 tiles of 2 pixels, so 128 x 128 pixels in the shape picture's bit
        // count. make_bitmap_header gives the file size that bit count implies.
        ASSERT_EQ(make_bitmap_header(&expected, 128, 128, static_cast<uint16_t>(dc.shape_bits)), 0);
        for (const map_entry& entry : map_catalogue) {
            const std::vector<uint8_t> file = read_file_bytes(dir / entry.file_name);
            ASSERT_EQ(file.size(), expected.file_size) << entry.file_name;
            EXPECT_EQ(bytes_le32(file, 18), 128u);
            EXPECT_EQ(bytes_le32(file, 22), 128u);
            EXPECT_EQ(file[28], dc.shape_bits);
            // The palette follows the 14 + 40 header bytes at offset 54. It is compared as raw
            // memory, so each palette_entry is taken to hold its four bytes in file order.
            if (!shapes.palette.empty()) {
                EXPECT_TRUE(std::equal(file.begin() + 54,
                                       file.begin() + 54 + 4 * shapes.palette.size(),
                                       reinterpret_cast<const uint8_t*>(shapes.palette.data())));
            }
        }
        // Cells of Legends and Mercury (see build_game_files), pixel by pixel.
        const std::vector<uint8_t> legends = read_file_bytes(dir / map_catalogue[0].file_name);
        // Tile coordinates are multiplied by tile_size to get map pixels: cell (20, 20) with pixel
        // (0, 1) is map pixel (40, 41).
        const std::vector<uint8_t> mercury = read_file_bytes(dir / map_catalogue[14].file_name);
        auto at = [](const std::vector<uint8_t>& file, int x, int y, int c, int r) {
            return bmp_pixel(file, x * tile_size + c, y * tile_size + r);
        };
        // With a mask, a see-through pixel shows the tile beneath. At cell (10, 10), pixel (0, 0)
        // is see-through in both 50 and 105 and shows 0. Pixel (1, 0) is see-through only in 50
        // and shows 105. Without a mask, the top tile covers every pixel of the cell.
        const bool masked = dc.mask_bits != 0;
        EXPECT_EQ(at(legends, 20, 20, 0, 0), sheet_pixel(shapes, masked ? 7 : 50, 0, 0));
        EXPECT_EQ(at(legends, 20, 20, 0, 1), sheet_pixel(shapes, 50, 0, 1));
        EXPECT_EQ(at(legends, 10, 10, 0, 0), sheet_pixel(shapes, masked ? 0 : 50, 0, 0));
        EXPECT_EQ(at(legends, 10, 10, 1, 0), sheet_pixel(shapes, masked ? 105 : 50, 1, 0));
        EXPECT_EQ(at(legends, 10, 10, 1, 1), sheet_pixel(shapes, 50, 1, 1));
        // Tile 51 has no see-through pixel in the mask, so it shows in both cases.
        EXPECT_EQ(at(legends, 21, 20, 1, 1), sheet_pixel(shapes, 51, 1, 1));
        EXPECT_EQ(at(mercury, 1, 1, 1, 0), sheet_pixel(shapes, 133, 1, 0));
        EXPECT_EQ(at(mercury, 2, 2, 0, 1), sheet_pixel(shapes, masked ? 128 : 105, 0, 1));

        // Pillow reads the 24-bit maps the same way.
        if (dc.shape_bits == 24 && masked && !python.empty()) {
            const std::string script = std::string("from PIL import Image\n") +
                                       "im = Image.open('" + map_catalogue[0].file_name +
                                       "')\n"
                                       "print(im.size, im.mode, im.getpixel((40, 41)))\n";
            write_file_bytes(dir / "check.py", std::vector<uint8_t>(script.begin(), script.end()));
            const std::vector<uint8_t> bgr = sheet_pixel(shapes, 50, 0, 1);
            EXPECT_EQ(run_command(shell_quote(python) + " check.py", dir.path()).output,
                      "(128, 128) RGB (" + std::to_string(bgr[2]) + ", " + std::to_string(bgr[1]) +
                          ", " + std::to_string(bgr[0]) + ")\n");
        }
    }
}

struct failure_case {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;
    // Put before the quoted program in the shell command, so limits set there hold only for that
    // run.
    std::string shell_prefix;  // e.g. a memory limit
};

// Every case must end with status 1 and write no map picture. Only shapes.bmp, wrong_mask.bmp,
// huge.bmp and big.bmp may be left in the folder.
TEST(RunUserPictures, EveryFailureLineOfTheRun) {
    scratch_dir dir;
    write_disk(dir / "game.fdi");
    write_disk(dir / "noheap.fdi", false);
    std::mt19937 random(5);
    write_picture(dir / "shapes.bmp", sheet_width, sheet_height, random_shapes(4, random));
    // One row taller than the grid; its pixel buffer must hold that row too.
    picture wrong_mask = mask_picture(24);
    // A 24-bit row of 32 pixels is 32 * 3 bytes. Those bytes are added and the picture is written
    // 21 rows high, one row more than the 20-row mask grid.
    wrong_mask.pixels.resize(wrong_mask.pixels.size() + size_t{sheet_width} * 3, 0);
    write_picture(dir / "wrong_mask.bmp", sheet_width, sheet_height + 1, wrong_mask);
    // 65536 x 16 pixel tiles: 4096 tiles of them need 2^32 bytes, one more than a size holds.
    write_blank_1bit_picture(dir / "huge.bmp", 16u * 65536, 10u * 16);
    // 1024 x 1000 pixel tiles: a sheet of 164 MB, which fits (with the reader's buffers) the
    // memory limit given below,
    // and a band of one map (64 tiles across, one tile high) of 66 MB, which does not.
    write_blank_1bit_picture(dir / "big.bmp", 16u * 1024, 10u * 1000);

    // Each case lists the program's lines in the order printed, from the innermost failure out to
    // the step that gave up. With no arguments at all, the run looks for its default disk image
    // name.
    const std::vector<failure_case> cases = {
        {"mask without shapes",
         {"-d", "game.fdi", "-m", "shapes.bmp"},
         "error: shape bitmap is not specified\n",
         ""},
        {"missing shapes",
         {"-d", "game.fdi", "-s", "none.bmp"},
         "error: open 'none.bmp'\nerror: read shape bitmap 'none.bmp'\n",
         ""},
        {"missing mask",
         {"-d", "game.fdi", "-s", "shapes.bmp", "-m", "none.bmp"},
         "error: open 'none.bmp'\nerror: read mask bitmap 'none.bmp'\n",
         ""},
        {"mask of the wrong size",
         {"-d", "game.fdi", "-s", "shapes.bmp", "-m", "wrong_mask.bmp"},
         "error: illegal mask bitmap size\nerror: read mask bitmap 'wrong_mask.bmp'\n",
         ""},
        {"missing default disk",
         {},
         "open error 'U2_Razodu.fdi'\nerror: read disk image 'U2_Razodu.fdi'\nerror: read shapes "
         "from disk image\n",
         ""},
        {"missing disk with pictures",
         {"-d", "none.fdi", "-s", "shapes.bmp"},
         "open error 'none.fdi'\nerror: read disk image 'none.fdi'\nerror: read image file "
         "'none.fdi'\n",
         ""},
        {"no HEAP.DAT",
         {"-d", "noheap.fdi", "-s", "shapes.bmp"},
         "can't find 'HEAP.DAT'\nerror: read disk image 'noheap.fdi/HEAP.DAT'\nerror: read image "
         "file 'noheap.fdi'\n",
         ""},
        {"picture too large",
         {"-d", "game.fdi", "-s", "huge.bmp"},
         "error: shape tiles too large for a map picture\nerror: read shape bitmap 'huge.bmp'\n",
         ""},
        {"band not allocated",
         {"-d", "game.fdi", "-s", "big.bmp"},
         "error: memory exhausted!\n",
         // The file size limit stops a run that got its band before it fills the disk.
         "ulimit -v 240000; ulimit -f 1024; "},
    };
    for (const failure_case& c : cases) {
#ifdef VORNAKEST_SANITIZED
        // An address-space limit leaves AddressSanitizer no room for its shadow memory.
        if (c.shell_prefix.find("ulimit -v") != std::string::npos)
            continue;
#endif
        // The program and each argument are quoted for the shell. The command runs in the scratch
        // folder, so relative names such as "game.fdi" resolve there.
        std::string command = c.shell_prefix + shell_quote(VORNAKEST_EXE);
        for (const std::string& argument : c.arguments) command += " " + shell_quote(argument);
        const command_result result = run_command(command, dir.path());
        EXPECT_EQ(result.output, c.output) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(bmp_count(dir.path()), 4u) << c.what << ": only the test's own pictures";
    }
}

// Every refusal the options, the pictures and the image can tell comes before the first file
// is written: the output folder stays empty.
TEST(RunUserPictures, RefusalsComeBeforeTheFirstFile) {
    // These refusals concern PNG and Tiled output, so the test applies only to builds that write
    // them.
    if (!build_writes_tiled_files())
        GTEST_SKIP() << "this build writes no PNG or Tiled files";
    scratch_dir dir;
    write_disk(dir / "game.fdi");
    std::mt19937 random(5);
    write_picture(dir / "shapes.bmp", sheet_width, sheet_height, random_shapes(4, random));
    // Tiles 20000 pixels wide: the sheet fits PNG, a map (1.28 million pixels wide) does not.
    write_blank_1bit_picture(dir / "wide.bmp", 16u * 20000, 10);
    // Tiles 70000 pixels wide: the sheet (1.12 million pixels) does not fit PNG either.
    write_blank_1bit_picture(dir / "wider.bmp", 16u * 70000, 10);
    const failure_case cases[] = {
        {"maps too wide for PNG",
         {"-d", "game.fdi", "-s", "wide.bmp", "--export-sheets", "--export-tiled", "--png"},
         "error: scale 1 makes the map pictures too large for PNG\n",
         ""},
        {"sheet too wide for the tilesets",
         {"-d", "game.fdi", "-s", "wider.bmp", "--export-sheets", "--export-tiled", "--no-maps"},
         "error: tile sheet too large for PNG\n",
         ""},
        {"sheet too wide for PNG sheets",
         {"-d", "game.fdi", "-s", "wider.bmp", "--export-sheets", "--png", "--no-maps"},
         "error: tile sheet too large for PNG\n",
         ""},
        {"missing disk image",
         {"-d", "none.fdi", "-s", "shapes.bmp", "--export-sheets", "--export-tiled"},
         "open error 'none.fdi'\nerror: read disk image 'none.fdi'\nerror: read image file "
         "'none.fdi'\n",
         ""},
    };
    // The output folder is emptied and made again for each case, so a file left behind by one case
    // cannot pass for another case's.
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--output-dir", "out"});
        const command_result result = run_vornakest(arguments, dir.path());
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 1);
        // An empty folder shows the refusal came before any sheet, map or Tiled file was written.
        EXPECT_TRUE(fs::is_empty(dir / "out"));
    }
}

}  // namespace
