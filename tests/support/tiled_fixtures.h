// A map for the Tiled writer, shared by the tests that read its files back and render them.
#pragma once

#include <cstdint>
#include <vector>

#include "maps/map_catalogue.h"
#include "tiled/tiled_files.h"

// The record and the gids its layers point at. Every kind of cell occurs: ground of every tile
// and empty ground, shores and figures from both tilesets, two NPC entries on one cell, an entry
// without a picture (cell 40, 20, a rectangle object) and one off the grid (column 70).
struct sample_tiled_map {
    std::vector<uint32_t> ground;
    std::vector<uint32_t> shores;
    std::vector<uint32_t> figures;
    tiled_map map{};

    sample_tiled_map() = default;
    sample_tiled_map(const sample_tiled_map&) = delete;
    sample_tiled_map& operator=(const sample_tiled_map&) = delete;
};

// With overlays, the map uses both tilesets ("tiles.tsx", "overlays.tsx"); without, only the
// opaque one, which then also gives the shores and figures.
void make_sample_tiled_map(sample_tiled_map* sample, int tile_width, int tile_height,
                           bool overlays);
