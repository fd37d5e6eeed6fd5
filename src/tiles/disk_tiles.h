// The shape sheet (and, on request, the mask sheet) decoded from the game's planar
// tile files "U2TILE.BIN", "U2TILE.BI1" and "U2TILE.BI2".
#pragma once

#include <cstdint>

#include "bitmap/palette.h"
#include "disk/fat_volume.h"
#include "tiles/tile_sheet.h"

constexpr int disk_tile_size = 32;
constexpr int disk_sheet_width = disk_tile_size * sheet_tiles_per_row;  // 512
constexpr int disk_sheet_height = disk_tile_size * sheet_tile_rows;     // 320
constexpr int disk_tile_bytes = 512;  // four planes of 32 rows of 4 bytes
constexpr int disk_tile_planes = 4;
// The planes of a tile in file order, as the colour bit each one sets: the see-through bit
// first, then the three colour bits.
constexpr uint8_t disk_plane_colour_bits[disk_tile_planes] = {8, 1, 2, 4};

struct tile_file {
    const char* name;
    uint8_t* data;
    int32_t size;
    int32_t tile_count;
    int32_t first_row;
};

// The game's tile files: their names and tile counts, and the sheet row of their first tile.
struct tile_file_layout {
    const char* name;
    int32_t tile_count;
    int32_t first_row;
};
constexpr tile_file_layout tile_file_layouts[] = {
    {"U2TILE.BIN", 115, 0},
    {"U2TILE.BI1", 13, 8},
    {"U2TILE.BI2", 13, 9},
};

extern const palette_entry disk_palette[16];
extern const palette_entry mask_source_palette[16];
extern const palette_entry mask_palette[2];

// 0, or -1 after printing why. masks may be null (no mask). Buffers stored in the
// sheets belong to the caller, also after a failure. image_path names the image in the lines.
int read_shapes_from_volume(const fat_volume* volume, const char* image_path, tile_sheet* shapes,
                            tile_sheet* masks);
// The same from the image file, opened for this read alone.
int read_shapes_from_disk(const char* image_path, uint32_t header_offset, tile_sheet* shapes,
                          tile_sheet* masks);
// The tiles of the file that are read: never more than the data holds or than fit below the
// file's first grid row.
int tile_file_tiles(const tile_file* file);
// ORs the tiles of one file into a 512 x 320 sheet of one byte per pixel.
void decode_tile_file(uint8_t* sheet_pixels, const tile_file* file);
