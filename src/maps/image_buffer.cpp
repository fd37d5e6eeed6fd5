#include "maps/image_buffer.h"

int size_tile_picture(const tile_sheet* sheet, int tiles_across, int tiles_down,
                      image_buffer* image) {
    // Computed in 64 bits, so that a size beyond 32 bits is seen before anything is sized by it.
    const uint64_t width =
        static_cast<uint64_t>(tiles_across) * static_cast<uint32_t>(sheet->tile_width);
    const uint64_t height =
        static_cast<uint64_t>(tiles_down) * static_cast<uint32_t>(sheet->tile_height);
    const uint64_t bytes = width * height * static_cast<uint32_t>(sheet->bytes_per_pixel);
    if (bytes > UINT32_MAX)
        return -1;
    image->width = static_cast<uint32_t>(width);
    image->height = static_cast<uint32_t>(height);
    image->bit_count = sheet->bit_count;
    image->size = static_cast<uint32_t>(bytes);
    image->palette = sheet->palette;
    return 0;
}
