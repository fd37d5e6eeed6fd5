// Fuzz target: a map drawn from the user's kind of tile sheets, with tiles of 1 x 1 to 4 x 4
// pixels so that a whole map is a small picture, band by band through the run's writers: as a
// BMP into a file and as a PNG into memory, as the run's two threads make them.
// The input is a flag byte (bits 0-2: time doors, no NPCs, no shores; bits 3-4: the scale
// less one), a map byte (the catalogue row, modulo 31), the map record
// (fuzz_take_map_record), then the sheets (fuzz_take_sheets); missing bytes are zeros.
#include <atomic>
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

// The band of a map of these sheets, kept for each tile size and pixel size: a fresh one
// for every input would cost more page faults than the drawing.
uint8_t* band_buffer(const tile_sheet* shapes) {
    static malloc_ptr<uint8_t> buffers[4][4][4];
    malloc_ptr<uint8_t>& buffer =
        buffers[shapes->tile_width - 1][shapes->tile_height - 1][shapes->bytes_per_pixel - 1];
    if (!buffer)
        buffer.reset(static_cast<uint8_t*>(
            std::malloc(map_row_bytes(shapes) * static_cast<size_t>(shapes->tile_height))));
    if (!buffer)
        fuzz_fail("no memory for the band");
    return buffer.get();
}

// The PNG made in memory, kept between inputs as the run keeps it between maps.
png_memory png_bytes{};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    png_supported = require_png_support() == 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    static map_record record;
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    const fuzz_map_case taken = fuzz_take_map_case(&input, &record, shapes.get(), masks.get());

    image_buffer picture{};
    if (size_tile_picture(shapes.get(), map_columns, map_rows, &picture) < 0)
        fuzz_fail("a map of tiny tiles does not fit a picture");
    const int scale = 1 + (taken.flags >> 3 & 3);
    map_drawing drawing;
    prepare_map_drawing(&drawing, shapes.get(), masks.get(), &map_catalogue[taken.row], &record,
                        &taken.options);
    uint8_t* band = band_buffer(shapes.get());
    const output_options bmp{picture_format::bmp, true, scale};
    if (write_map_file("/dev/null", &drawing, &picture, band, &bmp) != 0)
        fuzz_fail("a drawn map could not be written as a BMP");
    const std::atomic<bool> keep_going{false};
    const bool png_made =
        draw_map_png_into(&png_bytes, &drawing, &picture, band, scale, &keep_going) == 0;
    if (png_made != png_supported)
        fuzz_fail("a drawn map could not be made as a PNG");
    return 0;
}
