#include "tiles/bitmap_tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_file.h"
#include "bitmap/convert.h"
#include "platform/malloc_ptr.h"
#include "platform/platform.h"
#include "platform/scoped_file.h"
#include "platform/shown_text.h"
#include "png/png_file.h"
#include "tiles/disk_tiles.h"

const palette_entry bitmap_mask_palette[2] = {mask_opaque_entry, mask_transparent_entry(0)};

namespace {

// Alpha from 128 up is opaque, below it see-through: the middle of the range, so that an
// editor's soft edge falls on the side it is nearer to.
constexpr uint8_t opaque_alpha = 128;

// Only a regular file is opened: opening a named pipe that nobody writes to would wait forever.
FILE* open_picture(const char* path) {
    return platform_is_regular_file(path) ? platform_fopen(path, "rb") : nullptr;
}

// A PNG palette has no fourth byte. A 4-bit palette that is the disk's 16 colours gets the
// disk's fourth bytes back, so that maps drawn from a sheet exported as PNG are the very
// bytes of maps drawn from the disk.
void restore_disk_palette(const bitmap_header& header, palette_entry* palette) {
    if (header.bit_count != 4 || palette == nullptr)
        return;
    for (int i = 0; i < 16; ++i) {
        const palette_entry& disk = disk_palette[i];
        if (palette[i].blue != disk.blue || palette[i].green != disk.green ||
            palette[i].red != disk.red)
            return;
    }
    std::memcpy(palette, disk_palette, sizeof disk_palette);
}

// Opens and reads a whole picture, PNG or BMP by its signature, into the slots; alpha_slot
// (or null) receives a PNG's alpha plane when the picture has one. The picture's size passes
// check first: a PNG's from its header, before any pixel buffer is made; a BMP's once it is
// read (its pixels cannot take more memory than its file's bytes do). Prints the reader's
// lines on failure.
bool read_picture(const char* path, bitmap_header* header, palette_entry** palette,
                  uint8_t** pixels, uint8_t** alpha_slot, const picture_check* check) {
    const scoped_file file(open_picture(path));
    if (file.get() == nullptr) {
        std::printf("error: open '%s'\n", shown_text(path));
        return false;
    }
    // The PNG reader's line carries libpng's reason; the caller's line names the file.
    if (stream_is_png(file.get())) {
        if (read_png(file.get(), header, palette, pixels, alpha_slot, check) < 0)
            return false;
        restore_disk_palette(*header, *palette);
        return true;
    }
    if (read_bitmap(file.get(), header, palette, pixels, 0) < 0) {
        std::printf("error: read '%s'\n", shown_text(path));
        return false;
    }
    return check->accept(header, check->context) == 0;
}

void set_grid(tile_sheet* sheet, const bitmap_header& header, int tiles_per_row, int tile_rows,
              int bit_count) {
    sheet->tile_width = static_cast<int32_t>(header.width / static_cast<uint32_t>(tiles_per_row));
    sheet->tile_height = static_cast<int32_t>(header.height / static_cast<uint32_t>(tile_rows));
    sheet->tiles_per_row = tiles_per_row;
    sheet->tile_rows = tile_rows;
    sheet->bit_count = bit_count;
    sheet->bytes_per_pixel = (bit_count + 7) / 8;
}

// Gives the mask sheet its own copy of the black and white palette. 0 or -1.
int give_mask_palette(tile_sheet* masks) {
    masks->palette = static_cast<palette_entry*>(std::malloc(sizeof bitmap_mask_palette));
    if (masks->palette == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    std::memcpy(masks->palette, bitmap_mask_palette, sizeof bitmap_mask_palette);
    return 0;
}

// Turns a picture's alpha plane, in place, into mask pixels (1 see-through, 0 opaque) and
// hands the buffer to the mask sheet.
void mask_from_alpha(malloc_ptr<uint8_t>* alpha, const bitmap_header& header, tile_sheet* masks) {
    uint8_t* plane = alpha->get();
    const size_t count = size_t{header.width} * header.height;
    for (size_t i = 0; i < count; ++i) plane[i] = plane[i] < opaque_alpha ? 1 : 0;
    masks->pixels = alpha->release();
}

// What read_shape_bitmap asks of a picture's size.
struct shape_size {
    int tiles_per_row;
    int tile_rows;
    const tile_picture_limit* drawn;  // or null
};

int accept_shape_size(const bitmap_header* header, void* context) {
    const auto* size = static_cast<const shape_size*>(context);
    const uint32_t tile_width = header->width / static_cast<uint32_t>(size->tiles_per_row);
    const uint32_t tile_height = header->height / static_cast<uint32_t>(size->tile_rows);
    if (tile_width == 0 || tile_height == 0) {
        std::puts("error: shape bitmap is too small");
        return -1;
    }
    // The height is not tested: rows below the grid are never drawn.
    if (header->width != tile_width * static_cast<uint32_t>(size->tiles_per_row)) {
        std::puts("error: illegal shape bitmap size");
        return -1;
    }
    if (size->drawn != nullptr &&
        tile_picture_bytes(tile_width, tile_height, bitmap_bytes_per_pixel(header->bit_count),
                           size->drawn->tiles_across, size->drawn->tiles_down) > UINT32_MAX) {
        std::puts("error: shape tiles too large for a map picture");
        return -1;
    }
    return 0;
}

// What read_mask_bitmap asks of a picture's size: exactly the grid of the shapes' tiles.
struct mask_size {
    uint32_t width;
    uint32_t height;
};

int accept_mask_size(const bitmap_header* header, void* context) {
    const auto* size = static_cast<const mask_size*>(context);
    if (header->width != size->width || header->height != size->height) {
        std::puts("error: illegal mask bitmap size");
        return -1;
    }
    return 0;
}

}  // namespace

int read_shape_bitmap(const char* path, tile_sheet* shapes, int tiles_per_row, int tile_rows,
                      tile_sheet* masks, const tile_picture_limit* drawn) {
    bitmap_header header{};
    uint8_t* alpha = nullptr;
    shape_size size{tiles_per_row, tile_rows, drawn};
    const picture_check check{accept_shape_size, &size};
    const bool read = read_picture(path, &header, &shapes->palette, &shapes->pixels,
                                   masks != nullptr ? &alpha : nullptr, &check);
    malloc_ptr<uint8_t> alpha_owner(alpha);
    if (!read)
        return -1;
    set_grid(shapes, header, tiles_per_row, tile_rows, header.bit_count);
    if (alpha_owner == nullptr)
        return 0;
    // The mask has the shapes' grid; its rows below the grid, like the shapes', are not drawn.
    set_grid(masks, header, tiles_per_row, tile_rows, 1);
    if (give_mask_palette(masks) < 0)
        return -1;
    mask_from_alpha(&alpha_owner, header, masks);
    return 0;
}

int read_mask_bitmap(const char* path, tile_sheet* masks, int tile_width, int tile_height,
                     int tiles_per_row, int tile_rows) {
    bitmap_header header{};
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* alpha = nullptr;
    mask_size size{static_cast<uint32_t>(tile_width) * static_cast<uint32_t>(tiles_per_row),
                   static_cast<uint32_t>(tile_height) * static_cast<uint32_t>(tile_rows)};
    const picture_check check{accept_mask_size, &size};
    const bool read = read_picture(path, &header, &palette, &pixels, &alpha, &check);
    // The picture's own buffers live only for this call (the alpha plane may become the mask).
    const malloc_ptr<palette_entry> palette_owner(palette);
    const malloc_ptr<uint8_t> pixels_owner(pixels);
    malloc_ptr<uint8_t> alpha_owner(alpha);
    if (!read)
        return -1;

    set_grid(masks, header, tiles_per_row, tile_rows, 1);
    if (give_mask_palette(masks) < 0)
        return -1;
    if (alpha_owner != nullptr) {
        mask_from_alpha(&alpha_owner, header, masks);
        return 0;
    }
    if (convert_bit_count(static_cast<int>(header.width), static_cast<int>(header.height),
                          header.bit_count, palette, pixels, 1, bitmap_mask_palette,
                          &masks->pixels) < 0) {
        std::printf("error: convert bit count '%s'\n", shown_text(path));
        return -1;
    }
    return 0;
}
