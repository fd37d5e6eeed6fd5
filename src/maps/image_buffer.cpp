/*
 * Fills an image_buffer's size, bit count and palette from a tile sheet and a count of tiles,
 * leaving the pixels pointer for the caller to set.
 */
#include "maps/image_buffer.h"

int size_tile_picture(const tile_sheet* sheet, int tiles_across, int tiles_down,
                      image_buffer* image) {
    const auto tile_width = static_cast<uint32_t>(sheet->tile_width);
    const auto tile_height = static_cast<uint32_t>(sheet->tile_height);
    const uint64_t bytes = tile_picture_bytes(tile_width, tile_height, sheet->bytes_per_pixel,
                                              tiles_across, tiles_down);
    // The 64-bit byte count is checked before any field is written, so a refused picture leaves
    // the image exactly as it was.
    if (bytes > UINT32_MAX)
        return -1;
    image->width = static_cast<uint32_t>(tiles_across) * tile_width;
    image->height = static_cast<uint32_t>(tiles_down) * tile_height;
    image->bit_count = sheet->bit_count;
    image->size = static_cast<uint32_t>(bytes);
    image->palette = sheet->palette;
    return 0;
}
