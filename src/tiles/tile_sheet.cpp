/*
 * Sizes a tile picture in 64-bit arithmetic and releases a sheet's buffers.
 */
#include "tiles/tile_sheet.h"

#include <cstdlib>

uint64_t tile_picture_bytes(uint32_t tile_width, uint32_t tile_height, int bytes_per_pixel,
                            int tiles_across, int tiles_down) {
    // Widening before multiplying keeps every product 64-bit, so no partial product wraps.
    return static_cast<uint64_t>(tiles_across) * tile_width * static_cast<uint64_t>(tiles_down) *
           tile_height * static_cast<uint64_t>(bytes_per_pixel);
}

void free_tile_sheet(tile_sheet* sheet) {
    std::free(sheet->pixels);
    std::free(sheet->palette);
    // Clearing both pointers makes a second release free null, which does nothing.
    sheet->pixels = nullptr;
    sheet->palette = nullptr;
}
