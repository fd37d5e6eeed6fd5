// The run's tile sheets as pictures of their own, written like the maps.
#pragma once

#include "maps/image_buffer.h"
#include "tiles/tile_sheet.h"

constexpr const char* shape_sheet_file_name = "u2.shapes.bmp";
constexpr const char* mask_sheet_file_name = "u2.masks.bmp";

// Points the view at the sheet's 16 x 10 tiles in the sheet's own bit count and palette
// (rows below the grid, which a user's picture may have, are left out), so that
// write_sheet_picture writes it. The view borrows the pixels and the palette. 0, or -1 after
// printing why when the sheet has no pixels or is too large for one picture.
int view_sheet_as_image(const tile_sheet* sheet, image_buffer* view);
