#include "tiles/tile_encode.h"

#include <cstdio>
#include <memory>

#include "bitmap/convert.h"
#include "platform/malloc_ptr.h"

namespace {

constexpr int sheet_pixel_count = disk_sheet_width * disk_sheet_height;
constexpr int disk_colour_count = 8;
constexpr uint8_t see_through_bit = 8;

// The disk colour (0 to 7) of a pixel of the 24-bit sheet (blue, green, red), or -1.
int disk_colour_of(const uint8_t* pixel) {
    for (int k = 0; k < disk_colour_count; ++k) {
        const palette_entry& entry = disk_palette[k];
        if (pixel[0] == entry.blue && pixel[1] == entry.green && pixel[2] == entry.red)
            return k;
    }
    return -1;
}

// The grid places that a file stores, one flag per sheet tile.
void mark_stored_tiles(const tile_file* files, int file_count, bool stored[]) {
    for (int f = 0; f < file_count; ++f) {
        const int tiles = tile_file_tiles(&files[f]);
        for (int k = 0; k < tiles; ++k) stored[files[f].first_row * sheet_tiles_per_row + k] = true;
    }
}

// What is wrong with one tile: its first refused pixel and how many it has.
struct tile_problem {
    int refused;
    int x;  // in the picture, from its top left
    int y;
    bool unstored;
    const uint8_t* colour;  // the first refused pixel of a stored tile (24 bits)
};

void print_problem(int tile, const tile_problem& problem) {
    std::printf("error: tile %d: pixel (%d, %d) ", tile, problem.x, problem.y);
    if (problem.unstored) {
        std::printf("is drawn, but the tile files do not store tile %d", tile);
    } else {
        std::printf("has colour #%02X%02X%02X, not one of the disk's 8 colours", problem.colour[2],
                    problem.colour[1], problem.colour[0]);
    }
    if (problem.refused > 1)
        std::printf(" (%d pixels of the tile refused)", problem.refused);
    std::putchar('\n');
}

// Fills the sheet of disk pixels (colour 0 to 7, see-through bit 8) tile by tile from the
// 24-bit shape pixels, the see-through bits already in the sheet; prints a line for each
// refused tile (up to the cap). Returns the number of refused tiles.
int build_disk_sheet(const uint8_t* colours, const bool stored[], uint8_t* sheet) {
    int refused_tiles = 0;
    for (int tile = 0; tile < sheet_tiles_per_row * sheet_tile_rows; ++tile) {
        const int left = tile % sheet_tiles_per_row * disk_tile_size;
        const int top = tile / sheet_tiles_per_row * disk_tile_size;
        tile_problem problem{0, 0, 0, !stored[tile], nullptr};
        for (int y = top; y < top + disk_tile_size; ++y) {
            for (int x = left; x < left + disk_tile_size; ++x) {
                const int i = y * disk_sheet_width + x;
                const uint8_t* pixel = colours + 3 * i;
                const int colour = disk_colour_of(pixel);
                // An unstored place reads back black and opaque, so only that may be there.
                const bool refused = stored[tile] ? colour < 0 : colour != 0 || sheet[i] != 0;
                if (refused && problem.refused++ == 0) {
                    problem.x = x;
                    problem.y = y;
                    problem.colour = pixel;
                }
                if (colour > 0)
                    sheet[i] |= static_cast<uint8_t>(colour);
            }
        }
        if (problem.refused > 0 && refused_tiles++ < tile_encode_problem_lines)
            print_problem(tile, problem);
    }
    return refused_tiles;
}

}  // namespace

void encode_tile_file(const uint8_t* sheet_pixels, const tile_file* file) {
    const int tiles = tile_file_tiles(file);
    uint8_t* out = file->data;
    for (int k = 0; k < tiles; ++k) {
        const int top = (file->first_row + k / sheet_tiles_per_row) * disk_tile_size;
        const int left = k % sheet_tiles_per_row * disk_tile_size;
        for (const uint8_t colour_bit : disk_plane_colour_bits) {
            for (int y = top; y < top + disk_tile_size; ++y) {
                const uint8_t* pixel = sheet_pixels + y * disk_sheet_width + left;
                for (int b = 0; b < disk_tile_size / 8; ++b) {
                    // Leftmost pixel in bit 7, as decode_tile_file reads it.
                    uint8_t byte = 0;
                    for (int bit = 7; bit >= 0; --bit, ++pixel)
                        byte |= static_cast<uint8_t>(((*pixel & colour_bit) != 0) << bit);
                    *out++ = byte;
                }
            }
        }
    }
}

int encode_tile_sheets(const tile_sheet* shapes, const tile_sheet* masks, const tile_file* files,
                       int file_count) {
    // A run without a mask picture has an empty mask sheet.
    if (masks != nullptr && masks->pixels == nullptr)
        masks = nullptr;
    for (const tile_sheet* sheet : {shapes, masks}) {
        if (sheet != nullptr &&
            (sheet->tile_width != disk_tile_size || sheet->tile_height != disk_tile_size)) {
            std::printf("error: tiles of %d x %d pixels; the tile files hold tiles of %d x %d\n",
                        sheet->tile_width, sheet->tile_height, disk_tile_size, disk_tile_size);
            return -1;
        }
    }
    // Every colour through the converter the renderer uses, so that each bit count and
    // palette is read as the maps draw it.
    uint8_t* colours = nullptr;
    const int converted = convert_bit_count(disk_sheet_width, disk_sheet_height, shapes->bit_count,
                                            shapes->palette, shapes->pixels, 24, nullptr, &colours);
    const malloc_ptr<uint8_t> colours_owner(colours);
    if (converted < 0) {
        std::puts(converted == bitmap_memory_exhausted ? "error: memory exhausted!"
                                                       : "error: convert bit count");
        return -1;
    }

    // The see-through bits: the mask's, or those of the disk's own bytes.
    auto sheet = std::make_unique<uint8_t[]>(sheet_pixel_count);
    if (masks != nullptr) {
        for (int i = 0; i < sheet_pixel_count; ++i)
            sheet[i] = masks->pixels[i] != 0 ? see_through_bit : 0;
    } else {
        for (int f = 0; f < file_count; ++f) decode_tile_file(sheet.get(), &files[f]);
        for (int i = 0; i < sheet_pixel_count; ++i) sheet[i] &= see_through_bit;
    }

    bool stored[sheet_tiles_per_row * sheet_tile_rows] = {};
    mark_stored_tiles(files, file_count, stored);
    if (build_disk_sheet(colours, stored, sheet.get()) > 0)
        return -1;
    for (int f = 0; f < file_count; ++f) encode_tile_file(sheet.get(), &files[f]);
    return 0;
}
