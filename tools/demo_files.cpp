// Assembly of the demo disk: the planar encoding of the tiles, the two map files, the image.
#include <utility>

#include "demo_content.h"
#include "demo_map_layout.h"
#include "maps/map_catalogue.h"

namespace {

// The planes of a tile in file order, as the colour bit each one carries; the tile decoder
// keeps this order private to itself.
constexpr int plane_count = 4;
constexpr uint8_t plane_colour_bits[plane_count] = {8, 1, 2, 4};
constexpr int pixels_per_byte = 8;  // the most significant bit is the leftmost pixel
constexpr int bytes_per_plane_row = disk_tile_size / pixels_per_byte;
constexpr int plane_bytes = disk_tile_size * bytes_per_plane_row;
static_assert(plane_count * plane_bytes == disk_tile_bytes);

std::vector<uint8_t> encode_tiles(const std::vector<tile_picture>& pictures) {
    std::vector<uint8_t> bytes;
    bytes.reserve(pictures.size() * disk_tile_bytes);
    for (const tile_picture& picture : pictures) {
        const std::array<uint8_t, disk_tile_bytes> tile = encode_tile(picture);
        bytes.insert(bytes.end(), tile.begin(), tile.end());
    }
    return bytes;
}

}  // namespace

std::array<uint8_t, disk_tile_bytes> encode_tile(const tile_picture& picture) {
    std::array<uint8_t, disk_tile_bytes> tile{};
    for (int plane = 0; plane < plane_count; ++plane)
        for (int y = 0; y < disk_tile_size; ++y)
            for (int b = 0; b < bytes_per_plane_row; ++b) {
                uint8_t byte = 0;
                for (int k = 0; k < pixels_per_byte; ++k)
                    if (picture[static_cast<size_t>(y * disk_tile_size + b * pixels_per_byte + k)] &
                        plane_colour_bits[plane])
                        byte |= static_cast<uint8_t>(0x80 >> k);
                tile[static_cast<size_t>(plane * plane_bytes + y * bytes_per_plane_row + b)] = byte;
            }
    return tile;
}

demo_maps make_demo_maps() {
    demo_maps maps{std::vector<uint8_t>(map_file_size, 0), std::vector<uint8_t>(heap_file_size, 0)};
    demo::lay_out_towns(&maps);
    demo::lay_out_worlds(&maps);
    return maps;
}

std::vector<fat12_file> make_demo_files() {
    demo_maps maps = make_demo_maps();
    return {{"MAP.DAT", std::move(maps.map_file)},
            {"HEAP.DAT", std::move(maps.heap_file)},
            {"U2TILE.BIN", encode_tiles(make_demo_tiles(0))},
            {"U2TILE.BI1", encode_tiles(make_demo_tiles(1))},
            {"U2TILE.BI2", encode_tiles(make_demo_tiles(2))}};
}

std::vector<uint8_t> make_demo_image() {
    return build_fat12_image(fat12_layout::sectors_1232, make_demo_files());
}
