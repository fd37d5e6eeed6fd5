// The settings of one run, parsed from the command line.
#pragma once

#include <cstdint>

constexpr const char* default_disk_image = "U2_Razodu.fdi";
constexpr uint32_t default_header_size = 4096;

struct run_settings {
    const char* disk_image;     // borrowed from the argument vector
    uint32_t header_size;       // length of the container header in front of the sectors
    const char* shape_bitmap;   // or null
    const char* mask_bitmap;    // or null
    int use_bitmap_files;
    int no_mask;
    int no_shores;
    int no_npcs;
    int time_doors;
    int overwrite;
};
