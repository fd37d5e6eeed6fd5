// Writing one picture file, a map drawn band by band or a tile sheet, as BMP or PNG, through
// the output room's write_output_file (which asks whether it may be written).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "maps/image_buffer.h"
#include "maps/map_renderer.h"
#include "output/row_sink.h"

// How the run writes its pictures.
struct output_options {
    picture_format format;
    bool overwrite;  // replace existing files without asking
    int scale = 1;   // 1 to largest_scale: each pixel written as scale x scale pixels
};

// Writes a tile sheet seen through view_sheet_as_image, whole. 0 when the file was written
// and closed, -1 otherwise (also when the user said no).
int write_sheet_picture(const char* path, const image_buffer* image, const output_options* options);

// Told after each band of a map has been written, with the bands written so far (of 64).
struct band_progress {
    void (*band_written)(void* context, int bands);
    void* context;
};

// Writes a map, drawing it a band at a time into band_pixels (tile_height rows of
// map_row_bytes) in the order the file stores the bands, each band written as soon as it is
// drawn. picture gives the size, bit count and palette; its pixels are not used. progress,
// when given, hears of each band. 0 or -1, as write_sheet_picture.
int write_map_file(const char* path, const map_drawing* drawing, const image_buffer* picture,
                   uint8_t* band_pixels, const output_options* options,
                   const band_progress* progress = nullptr);

// A map drawn as a PNG into memory (its bytes replace what memory held), for another thread
// than the one that prints: nothing is printed; it gives up when *stop is set. 0 or -1.
int draw_map_png_into(png_memory* memory, const map_drawing* drawing, const image_buffer* picture,
                      uint8_t* band_pixels, int scale, const std::atomic<bool>* stop);

// Writes a PNG made by draw_map_png_into as the map's file, with the question and the
// lines of write_map_file. 0 or -1.
int write_map_bytes(const char* path, const png_memory* memory, const output_options* options);
