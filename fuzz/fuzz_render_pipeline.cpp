// Fuzz target: the whole path from a disk image to a map picture. The input is a flag byte
// (bit 0 no mask, bit 1 time doors, bit 2 no NPCs, bit 3 no shores, bit 4 PNG), a map byte
// (the catalogue row, modulo 31), then a disk image as make_fuzz_image reads it. The image
// goes to a scratch file, since the loaders take a path; the shapes and the maps are loaded
// from it, the chosen map is drawn band by band and each band written as the run does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitmap/bitmap_file.h"
#include "fuzz_support.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "maps/map_renderer.h"
#include "output/row_sink.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

std::string image_path;
FILE* picture_sink = nullptr;

void remove_image_file() {
    std::remove(image_path.c_str());
}

bool write_image_file(const fuzz_image& image) {
    scoped_file file(std::fopen(image_path.c_str(), "wb"));
    if (file.get() == nullptr)
        return false;
    const bool written =
        image.size == 0 || std::fwrite(image.bytes, image.size, 1, file.get()) == 1;
    return file.close() && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    // Memory-backed when the system has it: each input is written there once.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    image_path = std::string(folder) + "/vornakest-fuzz-" + std::to_string(getpid()) + ".fdi";
    std::atexit(remove_image_file);
    picture_sink = std::fopen("/dev/null", "wb");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || picture_sink == nullptr)
        return 0;
    const int flags = data[0];
    const map_entry* entry = &map_catalogue[data[1] % map_count];
    if (!write_image_file(make_fuzz_image(data + 2, size - 2)))
        fuzz_fail("cannot write the scratch image");

    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    if (read_shapes_from_disk(image_path.c_str(), fuzz_header_offset, shapes.get(),
                              (flags & 1) != 0 ? nullptr : masks.get()) < 0) {
        return 0;
    }
    static map_record records[map_count];
    if (read_map_data(image_path.c_str(), fuzz_header_offset, map_catalogue, records) < 0)
        return 0;

    // One band, as the run sequence sizes it; allocated once, at its exact size.
    const tile_sheet* sheet = shapes.get();
    const size_t row_bytes = map_row_bytes(sheet);
    static malloc_ptr<uint8_t> band;
    if (band == nullptr) {
        band.reset(static_cast<uint8_t*>(std::malloc(row_bytes * sheet->tile_height)));
        if (band == nullptr)
            fuzz_fail("no memory for a band");
    }
    const draw_options options{(flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
    static map_drawing drawing;
    prepare_map_drawing(&drawing, sheet, masks.get(), entry, &records[entry - map_catalogue],
                        &options);

    bitmap_header header{};
    make_bitmap_header(&header, map_columns * static_cast<uint32_t>(sheet->tile_width),
                       map_rows * static_cast<uint32_t>(sheet->tile_height),
                       static_cast<uint16_t>(sheet->bit_count));
    row_sink sink{};
    const picture_format format = (flags & 16) != 0 ? picture_format::png : picture_format::bmp;
    if (open_row_sink(&sink, picture_sink, format, &header, sheet->palette, 1) != 0)
        fuzz_fail("a map could not be started");
    const bool bottom_up = row_sink_bottom_up(&sink);
    const auto stride = static_cast<ptrdiff_t>(row_bytes);
    uint8_t* band_top = bottom_up ? band.get() + (sheet->tile_height - 1) * stride : band.get();
    for (int i = 0; i < map_rows; ++i) {
        draw_map_band(&drawing, bottom_up ? map_rows - 1 - i : i, band_top,
                      bottom_up ? -stride : stride);
        if (write_sink_rows(&sink, band.get(), stride, static_cast<uint32_t>(sheet->tile_height)) !=
            0)
            fuzz_fail("a drawn band could not be written");
    }
    if (finish_row_sink(&sink) != 0)
        fuzz_fail("a drawn map could not be finished");
    return 0;
}
