// Fuzz target: any byte string read as a PNG file, in memory by read_png and, when it starts
// with the PNG signature, from a file as the shape picture (-s) and as the mask picture
// (-m) of 16 x 10 tiles. The file reads must agree with the read in memory: the same
// success, the same pixels, and the mask the alpha plane stands for. Every read refuses, as
// the run does, tiles too large for a map before it makes a pixel buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitmap/bitmap_file.h"
#include "fuzz_support.h"
#include "maps/map_catalogue.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "png/png_file.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// Alpha from this value up is opaque in a mask, as the sheet loader has it.
constexpr uint8_t opaque_alpha = 128;

std::string picture_path;

const tile_picture_limit map_tiles{map_columns, map_rows};

// The run's limit for a shape picture, for the read in memory: tiles that make a map larger
// than a picture's 32-bit size.
int accept_map_tiles(const bitmap_header* header, void*) {
    const uint64_t bytes = tile_picture_bytes(
        header->width / sheet_tiles_per_row, header->height / sheet_tile_rows,
        bitmap_bytes_per_pixel(header->bit_count), map_tiles.tiles_across, map_tiles.tiles_down);
    return bytes > UINT32_MAX ? -1 : 0;
}

// What read_png gave, released on every path.
struct png_picture {
    int result = png_failed;
    bitmap_header header{};
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* alpha = nullptr;
    ~png_picture() {
        std::free(palette);
        std::free(pixels);
        std::free(alpha);
    }
    size_t pixel_count() const { return size_t{header.width} * header.height; }
};

void read_in_memory(const uint8_t* data, size_t size, png_picture* picture) {
    const scoped_file stream(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    if (stream.get() == nullptr)
        fuzz_fail("fmemopen failed");
    if (stream_is_png(stream.get()) != is_png_signature(data, size))
        fuzz_fail("the stream and the bytes disagree on the signature");
    const picture_check check{accept_map_tiles, nullptr};
    picture->result = read_png(stream.get(), &picture->header, &picture->palette, &picture->pixels,
                               &picture->alpha, &check);
    if (picture->result != 0)
        return;
    const int bits = picture->header.bit_count;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        fuzz_fail("a PNG was read with a bit count a BMP picture of ours does not have");
    if (picture->header.width == 0 || picture->header.height == 0)
        fuzz_fail("a PNG was read as an empty picture");
    if ((picture->palette != nullptr) != (bits <= 8))
        fuzz_fail("a palette given to a picture of more than 8 bits, or none to one of 8");
    if (bits < 8) {
        for (size_t i = 0; i < picture->pixel_count(); ++i) {
            if (picture->pixels[i] >> bits != 0)
                fuzz_fail("a pixel index beyond the picture's bit count");
        }
    }
}

bool write_picture_file(const uint8_t* data, size_t size) {
    scoped_file file(std::fopen(picture_path.c_str(), "wb"));
    if (file.get() == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file.get()) == size;
    return file.close() && written;
}

// The mask pixel of each alpha byte must be what the loader promises.
void check_mask_from_alpha(const tile_sheet* masks, const png_picture& picture) {
    for (size_t i = 0; i < picture.pixel_count(); ++i) {
        if (masks->pixels[i] != (picture.alpha[i] < opaque_alpha ? 1 : 0))
            fuzz_fail("a mask pixel does not follow the picture's alpha");
    }
}

// The picture as -s loads it: it loads when the memory read did and its width is a whole
// number of 16 tiles, with the same pixels, and with a mask exactly when it has alpha.
void check_shape_sheet(const png_picture& picture) {
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    const int result = read_shape_bitmap(picture_path.c_str(), shapes.get(), sheet_tiles_per_row,
                                         sheet_tile_rows, masks.get(), &map_tiles);
    const uint32_t width = picture.header.width;
    const bool fits = picture.result == 0 && width >= sheet_tiles_per_row &&
                      width % sheet_tiles_per_row == 0 && picture.header.height >= sheet_tile_rows;
    if ((result == 0) != fits)
        fuzz_fail("the shape sheet loads where the picture does not fit, or fails where it does");
    if (result != 0)
        return;
    const size_t bytes = picture.pixel_count() * static_cast<size_t>(shapes.get()->bytes_per_pixel);
    if (shapes.get()->bit_count != picture.header.bit_count ||
        std::memcmp(shapes.get()->pixels, picture.pixels, bytes) != 0) {
        fuzz_fail("the shape sheet differs from the picture read in memory");
    }
    if ((masks.get()->pixels != nullptr) != (picture.alpha != nullptr))
        fuzz_fail("a mask sheet without alpha, or alpha without a mask sheet");
    if (masks.get()->pixels != nullptr)
        check_mask_from_alpha(masks.get(), picture);
}

// The picture as -m loads it, with the tile size it has as a sheet: it loads when the memory
// read did and its size is exactly 16 x 10 such tiles; every mask pixel is 0 or 1, and the
// alpha plane decides them when there is one.
void check_mask_sheet(const png_picture& picture) {
    const int tile_width = static_cast<int>(picture.header.width / sheet_tiles_per_row);
    const int tile_height = static_cast<int>(picture.header.height / sheet_tile_rows);
    scoped_tile_sheet masks;
    const int result = read_mask_bitmap(picture_path.c_str(), masks.get(), tile_width, tile_height,
                                        sheet_tiles_per_row, sheet_tile_rows);
    const bool fits =
        picture.result == 0 && tile_width > 0 && tile_height > 0 &&
        picture.header.width == static_cast<uint32_t>(tile_width) * sheet_tiles_per_row &&
        picture.header.height == static_cast<uint32_t>(tile_height) * sheet_tile_rows;
    if ((result == 0) != fits)
        fuzz_fail("the mask sheet loads where the picture does not fit, or fails where it does");
    if (result != 0)
        return;
    if (picture.alpha != nullptr) {
        check_mask_from_alpha(masks.get(), picture);
        return;
    }
    for (size_t i = 0; i < picture.pixel_count(); ++i) {
        if (masks.get()->pixels[i] > 1)
            fuzz_fail("a mask pixel is neither 0 nor 1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    picture_path = fuzz_scratch_folder() + "/picture.png";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;  // fmemopen refuses an empty buffer
    png_picture picture;
    read_in_memory(data, size, &picture);
    if (!is_png_signature(data, size))
        return 0;
    if (!write_picture_file(data, size))
        fuzz_fail("cannot write the scratch picture");
    if (!file_is_png(picture_path.c_str()))
        fuzz_fail("a file starting with the signature is not taken as a PNG");
    check_shape_sheet(picture);
    check_mask_sheet(picture);
    return 0;
}
