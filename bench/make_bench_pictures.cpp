// Makes the user pictures of the large benchmark from a disk image: the shape sheet decoded
// from the image, scaled up twice into a 1024 x 640 picture of 24 bits per pixel, and a
// 24-bit mask picture of the same size (white where the tile is see-through, black
// elsewhere). Both are written with the project's own BMP writer.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_pictures.h"
#include "bitmap/bitmap_file.h"
#include "platform/scoped_file.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

int write_picture(const char* path, const std::vector<uint8_t>& pixels) {
    bitmap_header header;
    if (make_bitmap_header(&header, large_picture_width, large_picture_height, 24) < 0)
        return -1;
    scoped_file file(std::fopen(path, "wb"));
    if (file.get() == nullptr) {
        std::printf("error: can't create '%s'\n", path);
        return -1;
    }
    const bool written = write_bitmap(file.get(), &header, nullptr, pixels.data()) == 0;
    if (!file.close() || !written) {
        std::printf("error: can't write '%s'\n", path);
        return -1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::puts("usage: make_bench_pictures DISK-IMG SHAPES-BMP MASK-BMP");
        return 1;
    }
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    int status = 1;
    if (read_shapes_from_disk(argv[1], 4096, shapes.get(), masks.get()) == 0) {
        std::vector<uint8_t> shape_pixels;
        std::vector<uint8_t> mask_pixels;
        make_large_pictures(*shapes.get(), *masks.get(), &shape_pixels, &mask_pixels);
        if (write_picture(argv[2], shape_pixels) == 0 && write_picture(argv[3], mask_pixels) == 0) {
            std::printf("wrote '%s' and '%s' (%d x %d, 24 bits)\n", argv[2], argv[3],
                        large_picture_width, large_picture_height);
            status = 0;
        }
    }
    return status;
}
