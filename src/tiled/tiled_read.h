// Reading a Tiled map file (TMX) into plain records, as Tiled itself and this program write it:
// layer data as CSV, as base64 (raw, zlib or gzip) or as one <tile gid> element a cell; layers
// also inside group layers. What the records say is judged by the caller (maps/map_import).
//
// The file is outside input: it is parsed from memory, at most tiled_read_max_bytes, without
// network access, DTD loading or entity substitution; a document with a DTD of its own and a
// file that is not UTF-8 are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t tiled_read_max_bytes = 8u << 20;
// The cells a tile layer may have: far beyond the game's 64 x 64, small enough to decode.
constexpr int64_t tiled_read_max_cells = 1 << 20;
// The top four bits of a gid: horizontal, vertical and diagonal flip, hexagonal rotation.
constexpr uint32_t tiled_gid_flags = 0xF0000000u;

struct tiled_property {
    std::string name;
    std::string type;  // "" for a string
    std::string value;
};

struct tiled_read_layer {
    std::string name;
    bool visible;  // false also when a group above it is hidden
    bool shifted;  // it or a group above it has an offset, or a parallax factor other than 1
    int32_t width;
    int32_t height;
    std::vector<uint32_t> gids;  // width x height, row by row from the top, flags kept
};

struct tiled_read_object {
    int64_t id;
    bool tile;     // a tile object (it has a gid)
    bool shape;    // an ellipse, point, polygon, polyline, text or template: neither tile nor box
    uint32_t gid;  // flags kept; 0 without one
    double x;
    double y;
    double width;
    double height;
    double rotation;
    bool visible;
    std::vector<tiled_property> properties;
};

struct tiled_read_group {
    std::string name;
    bool visible;
    bool shifted;
    std::vector<tiled_read_object> objects;
};

struct tiled_read_tileset {
    uint32_t first_gid;
    std::string source;  // the .tsx as written; "" for a tileset inside the map
};

struct tiled_read_map {
    std::string orientation;
    int32_t width;
    int32_t height;
    int32_t tile_width;
    int32_t tile_height;
    bool infinite;           // its layers, stored in chunks, are not read
    std::string background;  // as written ("#rrggbb", "#aarrggbb"), or ""
    std::vector<tiled_property> properties;
    std::vector<tiled_read_tileset> tilesets;
    std::vector<tiled_read_layer> layers;  // tile layers in file order, groups flattened
    std::vector<tiled_read_group> object_groups;
    std::vector<std::string> ignored;  // what was left out: "image layer 'sky'", ...
};

// Parses the bytes of the map file called `name` (as the lines name it). 0; or -1 after adding
// one line to problems for each problem found.
int read_tiled_map(const char* name, const uint8_t* bytes, size_t size, tiled_read_map* map,
                   std::vector<std::string>* problems);

// Reads the file at path (at most tiled_read_max_bytes) and parses it as read_tiled_map does.
int read_tiled_map_file(const char* path, const char* name, tiled_read_map* map,
                        std::vector<std::string>* problems);

// The first property called `name`, or null.
inline const tiled_property* find_tiled_property(const std::vector<tiled_property>* properties,
                                                 const char* name) {
    for (const tiled_property& property : *properties) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}
