// The settings of one run, parsed from the command line.
#pragma once

#include <cstdint>

#include "disk/fat_volume.h"

constexpr const char* default_disk_image = "U2_Razodu.fdi";
constexpr uint32_t default_header_size = 4096;
// Largest container header accepted by "--header-size": far beyond any real container,
// small enough that header and disk always fit the image's 32-bit size.
constexpr uint32_t max_header_size = 1048576;

struct run_settings {
    const char* disk_image;    // borrowed from the argument vector
    uint32_t header_size;      // length of the container header in front of the sectors
    bool header_size_given;    // --header-size: read that header and the sectors, no container
    const char* shape_bitmap;  // or null
    const char* mask_bitmap;   // or null
    bool use_bitmap_files;
    bool no_mask;
    bool no_shores;
    bool no_npcs;
    bool time_doors;
    bool overwrite;
    const char* output_dir;    // folder the files are written into, or null for the current one
    bool export_sheets;        // also write the two tile sheets as pictures
    bool export_tiled;         // also write the tilesets and a Tiled map file per map
    bool no_maps;              // write no map pictures (only the exports)
    uint32_t chosen_maps;      // the rows given with --map (bit r for row r), or 0 for every map
    bool png;                  // write PNG files instead of BMP, under names ending in ".png"
    int scale;                 // maps written this many times larger (1 to 16)
    bool list_only;            // print the map catalogue and the root directory, write nothing
    bool verbose;              // one line for every file written
    bool show_version;         // print the version and end
    const char* save_disk;     // write a new disk image here (the path as given), or null
    bool container_given;      // --container: the saved image in this container
    container_kind container;  // instead of the one read
};

// What the image is opened with: the header length given, or recognition of its container.
inline uint32_t image_header_offset(const run_settings* settings) {
    return settings->header_size_given ? settings->header_size : fat_recognise_container;
}
