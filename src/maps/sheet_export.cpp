#include "maps/sheet_export.h"

#include <cstdint>
#include <cstdio>

int sheet_image(const tile_sheet* sheet, image_buffer* view) {
    *view = image_buffer{};
    if (sheet->pixels == nullptr || sheet->tile_width <= 0 || sheet->tile_height <= 0 ||
        sheet->bytes_per_pixel <= 0) {
        std::puts("error: no tile sheet to write");
        return -1;
    }
    const uint64_t width = static_cast<uint64_t>(sheet_tiles_per_row) * static_cast<uint32_t>(sheet->tile_width);
    const uint64_t height = static_cast<uint64_t>(sheet_tile_rows) * static_cast<uint32_t>(sheet->tile_height);
    const uint64_t bytes = width * height * static_cast<uint32_t>(sheet->bytes_per_pixel);
    if (bytes > UINT32_MAX) {
        std::puts("error: tile sheet too large for one picture");
        return -1;
    }
    view->width = static_cast<uint32_t>(width);
    view->height = static_cast<uint32_t>(height);
    view->bit_count = sheet->bit_count;
    view->size = static_cast<uint32_t>(bytes);
    view->pixels = sheet->pixels;
    view->palette = sheet->palette;
    return 0;
}
