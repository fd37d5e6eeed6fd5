/*
 * Makes an image_buffer view of a tile sheet: after the checks, size_tile_picture sizes the view
 * to the sheet's tile grid, and the view borrows the sheet's pixel pointer.
 */
#include "maps/sheet_export.h"

#include <cstdio>

int view_sheet_as_image(const tile_sheet* sheet, image_buffer* view) {
    *view = image_buffer{};
    if (sheet->pixels == nullptr || sheet->tile_width <= 0 || sheet->tile_height <= 0 ||
        sheet->bytes_per_pixel <= 0) {
        std::puts("error: no tile sheet to write");
        return -1;
    }
    if (size_tile_picture(sheet, sheet_tiles_per_row, sheet_tile_rows, view) < 0) {
        std::puts("error: tile sheet too large for one picture");
        return -1;
    }
    view->pixels = sheet->pixels;
    return 0;
}
