// Micro-benchmarks of map drawing and tile decoding on the demo disk's content: its tile files,
// its 31 maps, and the large workload's 64 x 64 pixel 24-bit tiles made from them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bitmap/convert.h"
#include "demo_content.h"
#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "maps/map_output.h"
#include "maps/map_renderer.h"
#include "platform/scoped_file.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// The demo disk as the program loads it, built once for all benchmarks.
struct demo_world {
    std::vector<fat12_file> files;
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    std::vector<map_record> records = std::vector<map_record>(map_count);
    // The large workload: 24-bit tiles of 64 x 64 pixels and their one-byte mask. The shape
    // sheet borrows large_shape_pixels; the mask sheet owns the pixels the conversion made.
    std::vector<uint8_t> large_shape_pixels;
    tile_sheet large_shapes{};
    scoped_tile_sheet large_masks;
    bool loaded = false;

    demo_world() {
        files = make_demo_files();
        const std::vector<uint8_t> image = make_demo_image();
        const std::string path = "/tmp/vornakest-bench-demo.fdi";
        scoped_file out(std::fopen(path.c_str(), "wb"));
        if (out.get() == nullptr)
            return;
        const bool written = std::fwrite(image.data(), 1, image.size(), out.get()) == image.size();
        if (!out.close() || !written)
            return;
        loaded = read_shapes_from_disk(path.c_str(), 4096, shapes.get(), masks.get()) == 0 &&
                 read_map_data(path.c_str(), 4096, map_catalogue, records.data()) == 0;
        std::remove(path.c_str());
        if (!loaded)
            return;

        std::vector<uint8_t> mask_picture;
        make_large_pictures(*shapes.get(), *masks.get(), &large_shape_pixels, &mask_picture);
        tile_sheet* large_mask = large_masks.get();
        loaded = convert_bit_count(large_picture_width, large_picture_height, 24, nullptr,
                                   mask_picture.data(), 1, bitmap_mask_palette,
                                   &large_mask->pixels) == 0;
        const int tile = disk_tile_size * large_picture_scale;
        large_shapes = tile_sheet{tile, tile, 16, 10, 24, 3, large_shape_pixels.data(), nullptr};
        *large_mask = tile_sheet{tile, tile, 16, 10, 1, 1, large_mask->pixels, nullptr};
    }
};

// The maps as a run without options draws them.
constexpr draw_options plain_maps{};

const demo_world& world() {
    static const demo_world loaded_world;
    return loaded_world;
}

// Draws the 31 maps in turn, one per iteration, as the run does.
void draw_maps(benchmark::State& state, const tile_sheet& shapes, const tile_sheet& masks) {
    const demo_world& w = world();
    if (!w.loaded) {
        state.SkipWithError("cannot load the demo disk");
        return;
    }
    image_buffer image{};
    size_tile_picture(&shapes, map_columns, map_rows, &image);
    std::vector<uint8_t> pixels(image.size);
    image.pixels = pixels.data();
    int row = 0;
    for (auto _ : state) {
        draw_map(&image, &shapes, &masks, &map_catalogue[row], &w.records[static_cast<size_t>(row)],
                 &plain_maps);
        benchmark::DoNotOptimize(image.pixels);
        benchmark::ClobberMemory();
        row = (row + 1) % map_count;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image.size);
}

// Draws the 31 maps in turn, band by band, and writes each to the null device as the run
// does (from packed tiles where the sheets allow): a run's own work per map, without the file
// system.
void draw_and_write_maps(benchmark::State& state, const tile_sheet& shapes, const tile_sheet& masks,
                         picture_format format) {
    const demo_world& w = world();
    if (!w.loaded) {
        state.SkipWithError("cannot load the demo disk");
        return;
    }
    image_buffer picture{};
    size_tile_picture(&shapes, map_columns, map_rows, &picture);
    std::vector<uint8_t> band(map_band_bytes(&shapes));
    const output_options output{format, true};
    packed_tiles packed;
    pack_map_tiles(&packed, &shapes, &masks);
    map_drawing drawing;
    int row = 0;
    for (auto _ : state) {
        prepare_map_drawing(&drawing, &shapes, &masks, &map_catalogue[row],
                            &w.records[static_cast<size_t>(row)], &plain_maps, &packed);
        if (write_map_file("/dev/null", &drawing, &picture, band.data(), &output) != 0)
            state.SkipWithError("write failed");
        row = (row + 1) % map_count;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture.size);
}

void draw_and_write_map_demo_4bit(benchmark::State& state) {
    draw_and_write_maps(state, *world().shapes.get(), *world().masks.get(), picture_format::bmp);
}
BENCHMARK(draw_and_write_map_demo_4bit)->Unit(benchmark::kMillisecond);

void draw_and_write_map_large_24bit(benchmark::State& state) {
    draw_and_write_maps(state, world().large_shapes, *world().large_masks.get(),
                        picture_format::bmp);
}
BENCHMARK(draw_and_write_map_large_24bit)->Unit(benchmark::kMillisecond);

void draw_and_write_png_demo_4bit(benchmark::State& state) {
    draw_and_write_maps(state, *world().shapes.get(), *world().masks.get(), picture_format::png);
}
BENCHMARK(draw_and_write_png_demo_4bit)->Unit(benchmark::kMillisecond);

// One 2048 x 2048 map from the game's own 32 x 32 tiles, one byte per pixel.
void draw_map_demo_4bit(benchmark::State& state) {
    draw_maps(state, *world().shapes.get(), *world().masks.get());
}
BENCHMARK(draw_map_demo_4bit)->Unit(benchmark::kMillisecond);

// One 4096 x 4096 map from 64 x 64 tiles of 24 bits.
void draw_map_large_24bit(benchmark::State& state) {
    draw_maps(state, world().large_shapes, *world().large_masks.get());
}
BENCHMARK(draw_map_large_24bit)->Unit(benchmark::kMillisecond);

// The three planar tile files decoded into a cleared 512 x 320 sheet.
void decode_tile_files_demo(benchmark::State& state) {
    const demo_world& w = world();
    struct table_row {
        const char* name;
        int tile_count;
        int first_row;
    };
    const table_row rows[] = {{"U2TILE.BIN", 115, 0}, {"U2TILE.BI1", 13, 8}, {"U2TILE.BI2", 13, 9}};
    std::vector<tile_file> tile_files;
    for (const table_row& row : rows) {
        for (const fat12_file& file : w.files) {
            if (file.name != row.name)
                continue;
            tile_files.push_back(tile_file{row.name, const_cast<uint8_t*>(file.data.data()),
                                           static_cast<int32_t>(file.data.size()), row.tile_count,
                                           row.first_row});
        }
    }
    if (tile_files.size() != 3) {
        state.SkipWithError("demo tile files missing");
        return;
    }
    std::vector<uint8_t> sheet(size_t{disk_sheet_width} * disk_sheet_height);
    for (auto _ : state) {
        std::fill(sheet.begin(), sheet.end(), 0);
        for (const tile_file& file : tile_files) decode_tile_file(sheet.data(), &file);
        benchmark::DoNotOptimize(sheet.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 141);  // tiles
}
BENCHMARK(decode_tile_files_demo)->Unit(benchmark::kMicrosecond);

}  // namespace
