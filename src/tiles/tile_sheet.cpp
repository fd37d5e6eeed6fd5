#include "tiles/tile_sheet.h"

#include <cstdlib>

void free_tile_sheet(tile_sheet* sheet) {
    std::free(sheet->pixels);
    std::free(sheet->palette);
    sheet->pixels = nullptr;
    sheet->palette = nullptr;
}
