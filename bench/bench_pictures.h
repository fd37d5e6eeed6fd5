// Pictures the benchmarks share: the demo disk's sheets as the program decodes them, and the
// large workload's 24-bit shape and mask pictures made from them.
#pragma once

#include <cstdint>
#include <vector>

#include "tiles/tile_sheet.h"

constexpr int large_picture_scale = 2;
constexpr int large_picture_width = 1024;
constexpr int large_picture_height = 640;

// The demo sheets scaled up twice, as 24-bit pixel buffers of large_picture_width x
// large_picture_height: the tile colours, and a mask picture that is white where a tile is
// see-through and black elsewhere.
void make_large_pictures(const tile_sheet& shapes, const tile_sheet& masks,
                         std::vector<uint8_t>* shape_pixels, std::vector<uint8_t>* mask_pixels);
