// Whole runs with user pictures whose maps are large enough (64 KiB and more) to leave the
// writer's buffered path: every byte of every map file against the plain renderer and the
// independent reference encoder, at 8, 16, 24 and 32 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "colour_pixel.h"
#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "platform/scoped_file.h"
#include "render_reference.h"
#include "test_support.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// The demo disk's tile art, sampled down to tiles of `tile` pixels, as a picture of the bit
// count: palette indices at 8 bits, the palette colours at 16, 24 and 32 bits.
void write_demo_shapes(const std::string& path, const tile_sheet& disk, int tile, int bit_count) {
    // Each sampled pixel takes the top-left pixel of a block of step x step disk pixels. The
    // picture keeps the sheet's layout of 16 x 10 tiles.
    const int width = 16 * tile, height = 10 * tile, step = disk_tile_size / tile;
    const int b = bit_count / 8;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * b);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The row is y * step, with disk_sheet_width pixels to a row, and the column is x *
            // step.
            const uint8_t index =
                disk.pixels[static_cast<size_t>(y * step) * disk_sheet_width + x * step];
            const palette_entry& colour = disk.palette[index];
            uint8_t* out = &pixels[(static_cast<size_t>(y) * width + x) * b];
            if (b == 1) {
                out[0] = index;
            } else {
                put_colour_pixel(out, colour, bit_count);
                // At 32 bits the fourth byte carries 0x80 with the palette index in its low bits.
                if (b == 4)
                    out[3] = static_cast<uint8_t>(0x80 | index);
            }
        }
    }
    // The 256-entry palette holds the disk's 16 colours followed by zeros, and it is passed
    // whatever the bit count.
    std::vector<palette_entry> palette(256, palette_entry{0, 0, 0, 0});
    for (int i = 0; i < 16; ++i) palette[i] = disk.palette[i];
    bitmap_header header = reference_header(width, height, bit_count);
    scoped_file file(std::fopen(path.c_str(), "wb"));
    ASSERT_NE(file.get(), nullptr);
    EXPECT_EQ(write_bitmap(file.get(), &header, palette.data(), pixels.data()), 0);
    // The file is closed here so that a failed final write is caught as a test failure.
    EXPECT_TRUE(file.close());
}

// The demo disk's mask, sampled the same way, as a 24-bit picture: white is see-through.
void write_demo_mask(const std::string& path, const tile_sheet& disk_mask, int tile) {
    const int width = 16 * tile, height = 10 * tile, step = disk_tile_size / tile;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Any nonzero disk mask pixel becomes white in all three channels.
            const bool see_through =
                disk_mask.pixels[static_cast<size_t>(y * step) * disk_sheet_width + x * step] != 0;
            for (int k = 0; k < 3; ++k)
                pixels[(static_cast<size_t>(y) * width + x) * 3 + k] = see_through ? 255 : 0;
        }
    }
    bitmap_header header = reference_header(width, height, 24);
    scoped_file file(std::fopen(path.c_str(), "wb"));
    ASSERT_NE(file.get(), nullptr);
    // No palette is passed, because the picture has 24 bits.
    EXPECT_EQ(write_bitmap(file.get(), &header, nullptr, pixels.data()), 0);
    EXPECT_TRUE(file.close());
}

TEST(RunUserPicturesByteExact, LargeMapsFromUserPicturesMatchThePlainRendererByteForByte) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    const std::string image = (dir / "demo.fdi").string();
    scoped_tile_sheet disk_shapes, disk_masks;
    // The disk's own tile art, from which the pictures are sampled.
    ASSERT_EQ(read_shapes_from_disk(image.c_str(), 4096, disk_shapes.get(), disk_masks.get()), 0);
    std::vector<map_record> records(map_count);
    ASSERT_EQ(read_map_data(image.c_str(), 4096, map_catalogue, records.data()), 0);

    struct picture_case {
        int bit_count;
        int tile;  // pixels; maps of 64 tiles each way
    };
    // Map sides are 512 or 256 pixels. At 8 bits: 512 x 512 x 1 = 262,144 bytes; 16: 256 x 256 x 2
    // = 131,072; 24: 512 x 512 x 3 = 786,432; 32: 256 x 256 x 4 = 262,144.
    const picture_case cases[] = {{8, 8}, {16, 4}, {24, 8}, {32, 4}};
    for (const picture_case& c : cases) {
        const std::string what =
            std::to_string(c.bit_count) + " bits, tiles of " + std::to_string(c.tile);
        const std::string shapes_path = (dir / "shapes.bmp").string(),
                          mask_path = (dir / "mask.bmp").string();
        write_demo_shapes(shapes_path, *disk_shapes.get(), c.tile, c.bit_count);
        write_demo_mask(mask_path, *disk_masks.get(), c.tile);
        const command_result result = run_vornakest(
            {"-d", "demo.fdi", "-s", "shapes.bmp", "-m", "mask.bmp", "-t", "--overwrite"},
            dir.path());
        // Without --verbose a good run prints nothing.
        EXPECT_EQ(result.output, "") << what;
        ASSERT_EQ(result.status, 0) << what;

        // The plain renderer, fed by the program's own loaders.
        scoped_tile_sheet shapes, masks;
        // The pictures are read back with the program's own loaders, so the expected maps follow
        // what the program reads, not the sampling above.
        ASSERT_EQ(read_shape_bitmap(shapes_path.c_str(), shapes.get(), 16, 10), 0) << what;
        ASSERT_EQ(read_mask_bitmap(mask_path.c_str(), masks.get(), c.tile, c.tile, 16, 10), 0)
            << what;
        const uint32_t side = 64u * static_cast<uint32_t>(c.tile);
        const bitmap_header header = reference_header(side, side, c.bit_count);
        std::vector<palette_entry> palette;
        // A palette is copied only at 8 bits; at the other depths it stays empty.
        if (c.bit_count == 8)
            palette.assign(shapes.get()->palette, shapes.get()->palette + 256);
        // Makes sure each case really reaches the 64 KiB size that leaves the buffered path.
        ASSERT_GE(header.data_size, 64u * 1024) << what;
        for (int row = 0; row < map_count; ++row) {
            const std::vector<uint8_t> expected =
                reference_bmp(header, palette,
                              render_reference(*shapes.get(), *masks.get(), map_catalogue[row],
                                               records[row], {.time_doors = true}));
            // Comparing with == inside EXPECT_TRUE means a mismatch reports only the file name,
            // not the bytes.
            EXPECT_TRUE(read_file_bytes(dir / map_catalogue[row].file_name) == expected)
                << what << ": " << map_catalogue[row].file_name;
        }
    }
}

}  // namespace
