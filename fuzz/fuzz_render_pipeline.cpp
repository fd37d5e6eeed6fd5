// Fuzz target: maps drawn from the user's kind of tile sheets, with tiles of 1 x 1 to 4 x 4
// pixels so that a whole map is a small picture.
// Every input draws one band of cells it gives itself, top row first (as a PNG stores it) and
// bottom row first (as a BMP does): the two must agree, and so must the band drawn from packed
// tiles where the sheets allow (4 bits, tiles of even width). Some inputs (fuzz_takes_costly_path)
// also decide a whole map's cells from its record and go through the run's banded writers: the
// map as a BMP into a file and as a PNG into memory, as the run's two threads make them.
// The input is a flag byte (bits 0-2: time doors, no NPCs, no shores; bits 3-4: the scale less
// one), a map byte (the catalogue row, modulo 31), a band byte (modulo 64), the band's 64 cells
// (3 bytes each: base tile, shore overlay, figure; an overlay of 160 or more is none), the map
// record and the sheets (fuzz_take_map_body); missing bytes are zeros.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_rows.h"
#include "fuzz_support.h"
#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_output.h"
#include "maps/map_renderer.h"
#include "platform/malloc_ptr.h"
#include "png/png_file.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// True in a build with libpng; without it every PNG write must fail with its line.
bool png_supported = false;

// A band of a map of these sheets, kept for each tile size and pixel size (two: the band is
// drawn both ways up): a fresh one for every input would cost more page faults than the
// drawing.
uint8_t* band_buffer(const tile_sheet* shapes, int which) {
    static malloc_ptr<uint8_t> buffers[2][4][4][4];
    malloc_ptr<uint8_t>& buffer = buffers[which][shapes->tile_width - 1][shapes->tile_height - 1]
                                         [shapes->bytes_per_pixel - 1];
    if (!buffer)
        buffer.reset(static_cast<uint8_t*>(std::malloc(map_band_bytes(shapes))));
    if (!buffer)
        fuzz_fail("no memory for the band");
    return buffer.get();
}

// The PNG made in memory, kept between inputs as the run keeps it between maps.
png_memory png_bytes{};

// About what deciding the whole map and writing it as a BMP and as a PNG costs in the fuzzing
// build, in microseconds, measured: each of the 4096 cells decided, then drawn (tile_height
// rows of it) twice; then every pixel of the scaled pictures through the writers.
uint64_t whole_map_cost(const tile_sheet* shapes, const image_buffer* picture, int scale) {
    const uint64_t pixels = uint64_t{picture->width} * picture->height *
                            static_cast<uint64_t>(scale) * static_cast<uint64_t>(scale);
    return uint64_t{map_grid_size} * static_cast<uint64_t>(4 + 2 * shapes->tile_height) / 8 +
           pixels * static_cast<uint64_t>(shapes->bytes_per_pixel + 1) / 64;
}

// The whole map is written for about one input in (cost / this): on average about this many
// microseconds an input, whatever the tile size and scale.
constexpr uint64_t whole_map_share = 50;

// A band's cells from the input: any base tile, and overlays that have a picture or none, as
// decided cells are.
void take_band_cells(fuzz_input* input, map_cell* cells) {
    const auto overlay = [](uint8_t tile) { return tile_has_picture(tile) ? tile : no_tile; };
    for (int x = 0; x < map_columns; ++x) {
        uint8_t bytes[3];
        fuzz_take_bytes(input, bytes, sizeof bytes);
        cells[x] = map_cell{bytes[0], overlay(bytes[1]), overlay(bytes[2])};
    }
}

// 4-bit tiles of even width are also drawn from their packed form, as the run draws them:
// the band's rows must be those drawn a byte a pixel (top_down), packed.
void check_packed_band(map_drawing* drawing, int band, const uint8_t* top_down) {
    packed_tiles packed;
    if (!pack_map_tiles(&packed, drawing->shapes, drawing->masks))
        return;
    const tile_sheet* shapes = drawing->shapes;
    const size_t row_bytes = map_row_bytes(shapes);
    const size_t packed_row_bytes = map_packed_row_bytes(shapes);
    uint8_t* drawn = band_buffer(shapes, 1);
    drawing->packed = &packed;
    draw_map_band_packed(drawing, band, drawn, static_cast<ptrdiff_t>(packed_row_bytes));
    drawing->packed = nullptr;
    uint8_t expected[64 * 4 / 2];  // a row of 64 tiles of at most 4 pixels, two a byte
    for (int r = 0; r < shapes->tile_height; ++r) {
        pack_bitmap_row(top_down + r * row_bytes, static_cast<uint32_t>(row_bytes), 4, expected);
        if (std::memcmp(drawn + r * packed_row_bytes, expected, packed_row_bytes) != 0)
            fuzz_fail("a band drawn from packed tiles differs from the band drawn and packed");
    }
}

// Draws one band top row first and bottom row first: the rows must be the same.
void check_band(map_drawing* drawing, int band) {
    const tile_sheet* shapes = drawing->shapes;
    const size_t row_bytes = map_row_bytes(shapes);
    const int rows = shapes->tile_height;
    uint8_t* top_down = band_buffer(shapes, 0);
    uint8_t* bottom_up = band_buffer(shapes, 1);
    draw_map_band(drawing, band, top_down, static_cast<ptrdiff_t>(row_bytes));
    draw_map_band(drawing, band, bottom_up + (rows - 1) * row_bytes,
                  -static_cast<ptrdiff_t>(row_bytes));
    for (int r = 0; r < rows; ++r) {
        if (std::memcmp(top_down + r * row_bytes, bottom_up + (rows - 1 - r) * row_bytes,
                        row_bytes) != 0)
            fuzz_fail("a band drawn bottom row first differs from the band drawn top row first");
    }
    check_packed_band(drawing, band, top_down);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    png_supported = require_png_support() == 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    const fuzz_map_case taken = fuzz_take_map_choice(&input);
    const int band = fuzz_take_byte(&input) % map_rows;
    // About 50 KB each: made once. The band's cells are the only ones drawn from the first.
    static map_drawing band_drawing;
    static map_drawing drawing;
    take_band_cells(&input, band_drawing.cells.cells[band]);
    static map_record record;
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    fuzz_take_map_body(&input, &record, shapes.get(), masks.get());
    band_drawing.shapes = shapes.get();
    band_drawing.masks = masks.get();
    check_band(&band_drawing, band);

    image_buffer picture{};
    if (size_tile_picture(shapes.get(), map_columns, map_rows, &picture) < 0)
        fuzz_fail("a map of tiny tiles does not fit a picture");
    const int scale = 1 + (taken.flags >> 3 & 3);
    const uint64_t odds = 1 + whole_map_cost(shapes.get(), &picture, scale) / whole_map_share;
    if (!fuzz_takes_costly_path(data, size, odds))
        return 0;

    prepare_map_drawing(&drawing, shapes.get(), masks.get(), &map_catalogue[taken.row], &record,
                        &taken.options);
    uint8_t* band_pixels = band_buffer(shapes.get(), 0);
    const output_options bmp{picture_format::bmp, true, scale};
    if (write_map_file("/dev/null", &drawing, &picture, band_pixels, &bmp) != 0)
        fuzz_fail("a drawn map could not be written as a BMP");
    const std::atomic<bool> keep_going{false};
    const bool png_made =
        draw_map_png_into(&png_bytes, &drawing, &picture, band_pixels, scale, &keep_going) == 0;
    if (png_made != png_supported)
        fuzz_fail("a drawn map could not be made as a PNG");
    // Unscaled maps of 4-bit tiles of even width, drawn from packed tiles as the run draws
    // them, through both writers: the PNG must be the same file.
    packed_tiles packed;
    if (!png_made || scale != 1 || !pack_map_tiles(&packed, shapes.get(), masks.get()))
        return 0;
    drawing.packed = &packed;  // the cells stay those decided above
    if (write_map_file("/dev/null", &drawing, &picture, band_pixels, &bmp) != 0)
        fuzz_fail("a map drawn from packed tiles could not be written as a BMP");
    static png_memory packed_png{};
    if (draw_map_png_into(&packed_png, &drawing, &picture, band_pixels, scale, &keep_going) != 0 ||
        packed_png.size != png_bytes.size ||
        std::memcmp(packed_png.bytes, png_bytes.bytes, png_bytes.size) != 0)
        fuzz_fail("a map drawn from packed tiles is not the PNG drawn a byte a pixel");
    drawing.packed = nullptr;
    return 0;
}
