// Writes synthetic FAT12 floppy images in the three layouts the program accepts, for the
// demo disk and the tests. Files go into the root directory, each in one contiguous run
// of clusters, in the order given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/fat_files.h"

// Sectors before the first FAT (the boot sector alone), and the FAT copies that follow it.
constexpr uint32_t fat12_reserved_sectors = 1;
constexpr uint32_t fat12_fat_copies = 2;

enum class fat12_layout {
    sectors_1232,  // 1,261,568 bytes: 77 x 2 x 8 sectors of 1024 bytes
    sectors_1440,  // 737,280 bytes: 80 x 2 x 9 sectors of 512 bytes
    sectors_1280,  // 655,360 bytes: 80 x 2 x 8 sectors of 512 bytes
};

struct fat12_file {
    std::string name;  // "MAP.DAT"; stored as given (letter case kept)
    std::vector<uint8_t> data;
};

// The numbers of one layout, for tests that patch images by hand.
struct fat12_geometry {
    uint32_t bytes_per_sector;
    uint32_t sectors_per_cluster;
    uint32_t root_entries;
    uint32_t total_sectors;
    uint32_t sectors_per_fat;
    uint32_t sectors_per_track;
    uint8_t media;

    uint32_t root_sector() const {
        return fat12_reserved_sectors + fat12_fat_copies * sectors_per_fat;
    }
    uint32_t data_sector() const {
        return root_sector() + root_entries * fat_entry_length / bytes_per_sector;
    }
    uint32_t cluster_bytes() const { return bytes_per_sector * sectors_per_cluster; }
    // Clusters 2 .. cluster_limit()-1 lie in the data area, which holds all of them.
    uint32_t cluster_limit() const {
        return (total_sectors - data_sector()) / sectors_per_cluster + 2;
    }
};

fat12_geometry fat12_geometry_of(fat12_layout layout);

// The whole image file: header_size bytes of container header (zeros), then the sectors.
// Throws std::runtime_error when the files do not fit.
std::vector<uint8_t> build_fat12_image(fat12_layout layout, const std::vector<fat12_file>& files,
                                       uint32_t header_size = 4096);

// Byte positions inside an image file built with header_size bytes of header.
size_t fat12_root_entry_offset(fat12_layout layout, uint32_t index, uint32_t header_size = 4096);
size_t fat12_cluster_offset(fat12_layout layout, uint32_t cluster, uint32_t header_size = 4096);

// Sets the 12-bit FAT value of a cluster in both FAT copies of an image file.
void fat12_set_cluster(std::vector<uint8_t>& image, fat12_layout layout, uint32_t cluster,
                       uint32_t value, uint32_t header_size = 4096);

// Writes a 32-byte directory entry; packed_name is 11 bytes, stored as given.
void fat12_put_entry(uint8_t* at, const char* packed_name, uint8_t attribute, uint32_t cluster,
                     uint32_t size, uint32_t date = 0x5D8D, uint32_t time = 0x645C);
