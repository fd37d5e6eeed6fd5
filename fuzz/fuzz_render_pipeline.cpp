// Fuzz target: a map drawn from the user's kind of tile sheets, with tiles of 1 x 1 to 4 x 4
// pixels so that a whole map is a small picture, and written as a BMP and as a PNG.
// The input is a flag byte (bits 0-2: time doors, no NPCs, no shores), a map byte (the
// catalogue row, modulo 31), the map record (fuzz_take_map_record), then the sheets
// (fuzz_take_sheets); missing bytes are zeros.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

// Every output of a drawn map. The one place that writes the picture, to be switched when
// maps are written a band of tile rows at a time.
void write_map_outputs(const image_buffer* image) {
    if (write_map_picture("/dev/null", image, true, picture_format::bmp) != 0)
        fuzz_fail("a drawn map could not be written as a BMP");
    if ((write_map_picture("/dev/null", image, true, picture_format::png) == 0) != png_supported)
        fuzz_fail("a drawn map could not be written as a PNG");
}

// One picture buffer of exactly the map's size for each tile size and pixel size, made
// when first needed and kept: a fresh picture for every input would cost more page faults
// than the drawing.
uint8_t* picture_buffer(const tile_sheet* shapes, uint32_t size) {
    static malloc_ptr<uint8_t> buffers[4][4][4];
    malloc_ptr<uint8_t>& buffer =
        buffers[shapes->tile_width - 1][shapes->tile_height - 1][shapes->bytes_per_pixel - 1];
    if (!buffer)
        buffer.reset(static_cast<uint8_t*>(std::malloc(size)));
    if (!buffer)
        fuzz_fail("no memory for the picture");
    return buffer.get();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    png_supported = require_png_support() == 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    const uint8_t flags = fuzz_take_byte(&input);
    const int row = fuzz_take_byte(&input) % map_count;
    static map_record record;
    fuzz_take_map_record(&input, &record);
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    if (!fuzz_take_sheets(&input, shapes.get(), masks.get()))
        fuzz_fail("no memory for the sheets");

    image_buffer image{};
    if (size_tile_picture(shapes.get(), map_columns, map_rows, &image) < 0)
        fuzz_fail("a map of tiny tiles does not fit a picture");
    image.pixels = picture_buffer(shapes.get(), image.size);
    const draw_options options{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
    draw_map(&image, shapes.get(), masks.get()->pixels != nullptr ? masks.get() : nullptr,
             &map_catalogue[row], &record, &options);
    write_map_outputs(&image);
    return 0;
}
