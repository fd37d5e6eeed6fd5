/*
 * Builds the large benchmark pictures by scaling the decoded sheets up by large_picture_scale:
 * each target pixel samples the sheet pixel at its coordinates divided by the scale, takes its
 * colour from the shape palette by the low four bits, and sets all three mask bytes to 0xFF where
 * the mask sheet pixel is nonzero.
 */
#include "bench_pictures.h"

#include <cstddef>

#include "colour_pixel.h"
#include "tiles/disk_tiles.h"

void make_large_pictures(const tile_sheet& shapes, const tile_sheet& masks,
                         std::vector<uint8_t>* shape_pixels, std::vector<uint8_t>* mask_pixels) {
    // Three bytes per pixel, computed in size_t: 1024 x 640 x 3 = 1966080 bytes.
    const size_t bytes = size_t{large_picture_width} * large_picture_height * 3;
    shape_pixels->assign(bytes, 0);
    mask_pixels->assign(bytes, 0);
    for (int y = 0; y < large_picture_height; ++y) {
        for (int x = 0; x < large_picture_width; ++x) {
            // For example, target pixel (5, 3) reads sheet row 1, column 2.
            const size_t source = static_cast<size_t>(y / large_picture_scale) * disk_sheet_width +
                                  static_cast<size_t>(x / large_picture_scale);
            const palette_entry colour = shapes.palette[shapes.pixels[source] & 0x0F];
            const uint8_t mask = masks.pixels[source] != 0 ? 0xFF : 0x00;
            const size_t target =
                (static_cast<size_t>(y) * large_picture_width + static_cast<size_t>(x)) * 3;
            uint8_t* shape = shape_pixels->data() + target;
            uint8_t* mask_pixel = mask_pixels->data() + target;
            put_colour_pixel(shape, colour, 24);
            mask_pixel[0] = mask_pixel[1] = mask_pixel[2] = mask;
        }
    }
}
