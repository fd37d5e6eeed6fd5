/*
 * Decodes the game's planar tile files from a FAT disk image into a 4-bit shape sheet of one byte
 * per pixel and, on request, a 1-bit mask sheet. read_shapes_from_disk opens the volume and hands
 * it to read_shapes_from_volume. That function allocates the sheets, reads each file of
 * tile_file_layouts into one reused buffer and ORs its tiles into the shape pixels through
 * decode_tile_file. The mask is derived from the finished shape sheet, so every file must be
 * decoded before that step.
 */
#include "tiles/disk_tiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bitmap/convert.h"
#include "disk/fat_files.h"
#include "disk/scoped_volume.h"
#include "platform/shown_text.h"

// Colours 8-15 repeat 0-7 with 0xFF in the fourth byte; bit value 8 marks a transparent pixel.
const palette_entry disk_palette[16] = {
    palette_entry_from_value(0x00000000), palette_entry_from_value(0x000000FF),
    palette_entry_from_value(0x00FF0000), palette_entry_from_value(0x00FF00FF),
    palette_entry_from_value(0x0000FF00), palette_entry_from_value(0x0000FFFF),
    palette_entry_from_value(0x00FFFF00), palette_entry_from_value(0x00FFFFFF),
    palette_entry_from_value(0xFF000000), palette_entry_from_value(0xFF0000FF),
    palette_entry_from_value(0xFFFF0000), palette_entry_from_value(0xFFFF00FF),
    palette_entry_from_value(0xFF00FF00), palette_entry_from_value(0xFF00FFFF),
    palette_entry_from_value(0xFFFFFF00), palette_entry_from_value(0xFFFFFFFF),
};

// Stands in for disk_palette when the mask is derived, so that only bit value 8 decides.
const palette_entry mask_source_palette[16] = {
    {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},
    {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},
    {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
    {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
};

// Serves both as the target palette of the mask conversion and as the palette stored in the
// derived mask sheet.
const palette_entry mask_palette[2] = {mask_opaque_entry, mask_transparent_entry(0xFF)};

namespace {

constexpr int sheet_pixel_count = disk_sheet_width * disk_sheet_height;  // 163840
// 4: one plane row of a 32-pixel tile holds one bit per pixel.
constexpr int bytes_per_plane_row = disk_tile_size / 8;

// Each plane byte spreads into eight pixel bytes of 0 or 1, leftmost pixel (bit 7) first;
// times the plane's colour bit, one 64-bit OR sets the bit in eight pixels at once.
constexpr std::array<uint64_t, 256> make_spread_table() {
    std::array<uint64_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        std::array<uint8_t, 8> pixels{};
        // Example: bits 0xA0 gives pixels {1,0,1,0,0,0,0,0}, so pixel 0 takes bit 7.
        for (int k = 0; k < 8; ++k) pixels[k] = static_cast<uint8_t>((bits >> (7 - k)) & 1);
        // bit_cast keeps the bytes in memory order, and decode_tile copies them back the same way,
        // so byte k lands on pixel k on either byte order.
        table[bits] = std::bit_cast<uint64_t>(pixels);
    }
    return table;
}
constexpr std::array<uint64_t, 256> spread_bits = make_spread_table();

// source is one tile's 512 bytes, read in order: plane 0's 32 rows of four bytes, then planes 1 to
// 3. Each plane ORs its bit over the earlier ones, so the sheet must start zeroed.
void decode_tile(uint8_t* sheet_pixels, const uint8_t* source, int sheet_row, int sheet_column) {
    for (int plane = 0; plane < disk_tile_planes; ++plane) {
        const uint64_t colour_bit = disk_plane_colour_bits[plane];
        for (int y = 0; y < disk_tile_size; ++y) {
            // Example: sheet_row 1, sheet_column 2, y 0 gives (32 + 0) * 512 + 64 = 16448.
            uint8_t* destination = sheet_pixels +
                                   (sheet_row * disk_tile_size + y) * disk_sheet_width +
                                   sheet_column * disk_tile_size;
            for (int b = 0; b < bytes_per_plane_row; ++b, destination += 8) {
                uint64_t eight;
                // memcpy moves eight pixel bytes as one integer without casting the byte pointer.
                std::memcpy(&eight, destination, sizeof eight);
                // Each spread byte is 0 or 1 and colour_bit is at most 8, so each product byte is
                // 0 or colour_bit and never carries into its neighbour.
                eight |= spread_bits[*source++] * colour_bit;
                std::memcpy(destination, &eight, sizeof eight);
            }
        }
    }
}

// Allocates a zero-filled buffer into a sheet slot; prints the loader's message on failure.
template <typename T>
bool allocate_into(T** slot, size_t count) {
    *slot = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (*slot == nullptr) {
        std::puts("error: memory exhausted!");
        return false;
    }
    return true;
}

void set_geometry(tile_sheet* sheet, int bit_count) {
    sheet->tile_width = disk_tile_size;
    sheet->tile_height = disk_tile_size;
    sheet->bit_count = bit_count;
    // Rounds up: 4 bits and 1 bit both give one byte per pixel. tiles_per_row and tile_rows are
    // left as the sheet holds them.
    sheet->bytes_per_pixel = (bit_count + 7) / 8;
}

}  // namespace

int tile_file_tiles(const tile_file* file) {
    // Example: first_row 8 leaves (10 - 8) * 16 = 32 places. A first_row past the grid gives a
    // negative product, clamped to 0.
    const int room = std::max(0, (sheet_tile_rows - file->first_row) * sheet_tiles_per_row);
    // size / disk_tile_bytes drops a partial last tile.
    return std::max(0, std::min({file->tile_count, file->size / disk_tile_bytes, room}));
}

void decode_tile_file(uint8_t* sheet_pixels, const tile_file* file) {
    const int tiles = tile_file_tiles(file);
    for (int k = 0; k < tiles; ++k) {
        // Tile k lands on row first_row + k / 16, column k % 16. For example, tile 17 goes to row
        // first_row + 1, column 1.
        decode_tile(sheet_pixels, file->data + k * disk_tile_bytes,
                    file->first_row + k / sheet_tiles_per_row, k % sheet_tiles_per_row);
    }
}

int read_shapes_from_volume(const fat_volume* volume, const char* image_path, tile_sheet* shapes,
                            tile_sheet* masks) {
    set_geometry(shapes, 4);
    if (!allocate_into(&shapes->pixels, sheet_pixel_count))
        return -1;
    if (!allocate_into(&shapes->palette, 16))
        return -1;
    std::memcpy(shapes->palette, disk_palette, sizeof disk_palette);
    if (masks != nullptr) {
        set_geometry(masks, 1);
        if (!allocate_into(&masks->pixels, sheet_pixel_count))
            return -1;
        if (!allocate_into(&masks->palette, 2))
            return -1;
        std::memcpy(masks->palette, mask_palette, sizeof mask_palette);
    }

    // Zero-filled, so that a file shorter than its table row decodes the same on every run.
    constexpr int32_t largest_file = 115 * disk_tile_bytes;
    // One buffer serves each file in turn, so it must hold the largest layout (115 tiles).
    auto data = std::make_unique<uint8_t[]>(largest_file);
    for (const tile_file_layout& layout : tile_file_layouts) {
        const tile_file file{layout.name, data.get(), layout.tile_count * disk_tile_bytes,
                             layout.tile_count, layout.first_row};
        std::memset(file.data, 0, file.size);
        // A failed read stops the load. Tiles already decoded stay in the sheet.
        if (fat_volume_read_file(volume, file.name, file.data, file.size, 1) < 0) {
            std::printf("error: read disk image '%s/%s'\n", shown_text(image_path), file.name);
            return -1;
        }
        // Files are ORed into one sheet. Their layouts start on rows 0, 8 and 9, and the 115 tiles
        // fill rows 0 to 7, so no tiles overlap.
        decode_tile_file(shapes->pixels, &file);
    }

    // mask_source_palette gives colours 0-7 one value and 8-15 another, so the 1-bit result
    // follows the see-through bit.
    if (masks != nullptr &&
        convert_bit_count(disk_sheet_width, disk_sheet_height, 4, mask_source_palette,
                          shapes->pixels, 1, mask_palette, &masks->pixels) < 0) {
        std::puts("error: convert bit count");
        return -1;
    }
    return 0;
}

int read_shapes_from_disk(const char* image_path, uint32_t header_offset, tile_sheet* shapes,
                          tile_sheet* masks) {
    // The volume lives only for this call; scoped_volume's destructor runs on each return.
    scoped_volume volume;
    if (fat_volume_open(volume.get(), image_path, header_offset) < 0) {
        std::printf("error: read disk image '%s'\n", shown_text(image_path));
        return -1;
    }
    return read_shapes_from_volume(volume.get(), image_path, shapes, masks);
}
