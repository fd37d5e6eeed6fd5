// The inverse of disk_tiles: a shape sheet (and a mask sheet) encoded into the bytes of the
// game's planar tile files, for writing them back into a disk image.
//
// A pixel's colour is its palette entry's red, green and blue (the fourth byte is ignored)
// in a 1-, 4- or 8-bit sheet, or its own red, green and blue in a 16-, 24- or 32-bit sheet
// (5-bit channels widened as the renderer reads them, the fourth byte of 32 bits ignored).
// It must be exactly one of the 8 colours the tile files hold, the first 8 of disk_palette:
// black, blue, red, magenta, green, cyan, yellow and white (0 or 255 in each channel), which
// become colours 0 to 7. Another colour is refused. The see-through bit comes from the mask
// sheet (1 see-through) or, without one, from the disk's own bytes.
#pragma once

#include "tiles/disk_tiles.h"
#include "tiles/tile_sheet.h"

// Problem lines printed at most before the caller's line.
constexpr int tile_encode_problem_lines = 20;

// Encodes the sheets into the files' bytes in place: on entry each file's data holds the
// disk's own bytes (size of them), on success the new ones. Every tile a file holds (as
// decode_tile_file reads it) is rewritten; bytes after its last whole tile are kept. masks
// may be null or without pixels: the see-through bits of the disk's bytes are then kept. The sheets
// must be tiles of 32 x 32 pixels, and a pixel in a grid place that no file stores must be black
// and opaque. 0, or -1 after printing one line per refused tile (naming the tile, its first refused
// pixel in picture coordinates and the reason; at most tile_encode_problem_lines), with the files'
// data left as it was.
int encode_tile_sheets(const tile_sheet* shapes, const tile_sheet* masks, const tile_file* files,
                       int file_count);
// Writes the tiles of one file from a 512 x 320 sheet of one byte per pixel (colour bits
// 1, 2 and 4, see-through bit 8): the exact inverse of decode_tile_file.
void encode_tile_file(const uint8_t* sheet_pixels, const tile_file* file);
