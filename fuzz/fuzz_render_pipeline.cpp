// Fuzz target: the whole path from a disk image to a map picture. The input is a flag byte
// (bit 0 no mask, bit 1 time doors, bit 2 no NPCs, bit 3 no shores), a map byte (the
// catalogue row, modulo 31), then a disk image as make_fuzz_image reads it. The image goes
// to a scratch file, since the loaders take a path; the shapes and the maps are loaded
// from it, the chosen map is drawn and written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitmap/bitmap_file.h"
#include "fuzz_support.h"
#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "maps/map_renderer.h"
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

    // The picture as the run sequence sizes it; allocated once, at its exact size.
    static image_buffer image{};
    if (image.pixels == nullptr) {
        image.width = map_columns * static_cast<uint32_t>(shapes.get()->tile_width);
        image.height = map_rows * static_cast<uint32_t>(shapes.get()->tile_height);
        image.bit_count = shapes.get()->bit_count;
        image.size =
            image.width * image.height * static_cast<uint32_t>(shapes.get()->bytes_per_pixel);
        image.pixels = static_cast<uint8_t*>(std::malloc(image.size));
        if (image.pixels == nullptr)
            fuzz_fail("no memory for the picture");
    }
    image.palette = shapes.get()->palette;
    const draw_options options{(flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
    draw_map(&image, shapes.get(), masks.get(), entry, &records[entry - map_catalogue], &options);

    bitmap_header header{};
    make_bitmap_header(&header, image.width, image.height, static_cast<uint16_t>(image.bit_count));
    if (write_bitmap(picture_sink, &header, image.palette, image.pixels) != 0) {
        fuzz_fail("a drawn map could not be written");
    }
    return 0;
}
