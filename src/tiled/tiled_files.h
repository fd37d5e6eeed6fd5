// Tiled's tileset (TSX) and map (TMX) files for the tile sheets and the maps. The records say
// what to write; which tile a cell shows is decided by the caller.
#pragma once

#include <cstdint>

#include "tiles/tile_sheet.h"

constexpr int tiled_tileset_tiles = sheet_tile_count;  // 160
// The opaque tileset comes first; the see-through one, when a mask is in use, follows it.
constexpr uint32_t opaque_first_gid = 1;
constexpr uint32_t overlay_first_gid = opaque_first_gid + tiled_tileset_tiles;  // 161

// The gid of a tile number in the tileset that starts at first_gid, or 0 (an empty cell) for a
// tile number without a picture.
constexpr uint32_t tile_gid(int tile, uint32_t first_gid) {
    return tile_has_picture(tile) ? first_gid + static_cast<uint32_t>(tile) : 0;
}

// The names the map files use, which the import looks for.
constexpr const char* ground_layer_name = "ground";
constexpr const char* shores_layer_name = "shores";
constexpr const char* npc_layer_name = "npc table";
constexpr const char* export_options_property = "export options";

// The 16 x 10 tiles of one sheet picture, which has no gaps between them.
struct tiled_tileset {
    const char* name;  // shown by the editor: "tiles", "overlays"
    int32_t tile_width;
    int32_t tile_height;
    const char* image_source;  // the picture, relative to the .tsx: "u2.tiles.png"
};

struct tiled_tileset_use {
    uint32_t first_gid;
    const char* source;  // the .tsx, relative to the map
};

struct tiled_layer {
    const char* name;      // "ground", "shores"
    const uint32_t* gids;  // columns x rows gids, row by row from the top; 0 is an empty cell
};

constexpr int tiled_max_unused_bytes = 8;

// A byte of an NPC entry that the program does not use, kept so that the table can be rebuilt
// from the map: written as the property "unused OFFSET".
struct tiled_unused_byte {
    int32_t offset;  // in the entry
    uint8_t value;
};

// One present entry of the map's NPC table.
struct tiled_npc_object {
    int32_t slot;    // in the table
    int32_t column;  // its cell, which may lie off the grid
    int32_t row;
    int32_t tile;
    int32_t unused_count;
    tiled_unused_byte unused[tiled_max_unused_bytes];  // by ascending offset
    uint32_t gid;                                      // its picture, or 0 when its tile has none
    bool visible;                                      // the picture draws it
};

constexpr int tiled_max_tilesets = 2;
constexpr int tiled_max_layers = 2;
constexpr int tiled_max_objects = 64;

// An orthogonal map of columns x rows cells.
struct tiled_map {
    int32_t columns;
    int32_t rows;
    int32_t tile_width;
    int32_t tile_height;
    int32_t catalogue_row;  // as --list numbers it
    const char* title;
    int32_t period;              // time-door table index, or -1
    int32_t background_rgb;      // 0xRRGGBB, what empty cells show in the editor; -1 for none
    const char* export_options;  // the drawing options the file was made with: "-t -n", or ""
    int32_t tileset_count;
    tiled_tileset_use tilesets[tiled_max_tilesets];  // by ascending first_gid, the first at 1
    int32_t layer_count;
    tiled_layer layers[tiled_max_layers];  // in drawing order, bottom first
    int32_t object_count;
    tiled_npc_object objects[tiled_max_objects];  // in table order
};

// 0 in a build with libxml2; in one without it (when CMake did not find it), -1 after printing
// "error: this build has no XML support (needed for OPTION)", the line that the two writers
// below then print too (for --export-tiled).
int require_xml_support(const char* option);

// The libxml2 the program runs with ("libxml2 2.9.14"), or null in a build without it.
const char* xml_library_version();

// Each writer composes its document in memory and hands it to write_output_file, which asks
// the overwrite question (unless overwrite is set) and writes it.
// 0, or -1 after printing why (also when the user said no).
int write_tiled_tileset(const char* path, const tiled_tileset* tileset, bool overwrite);
// 0, or -1 after printing why (also when the user said no); a map with a size or count out of
// range or a gid outside its tilesets is refused before the question.
int write_tiled_map(const char* path, const tiled_map* map, bool overwrite);
