#include "fat12_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

struct layout_values {
    uint32_t bytes_per_sector;
    uint32_t sectors_per_cluster;
    uint32_t root_entries;
    uint32_t total_sectors;
    uint32_t sectors_per_fat;
    uint32_t sectors_per_track;
    uint8_t media;
};

layout_values values_of(fat12_layout layout) {
    switch (layout) {
        case fat12_layout::sectors_1232: return {1024, 1, 192, 1232, 2, 8, 0xFE};
        case fat12_layout::sectors_1440: return {512, 2, 112, 1440, 3, 9, 0xF9};
        case fat12_layout::sectors_1280: return {512, 2, 112, 1280, 2, 8, 0xFB};
    }
    throw std::invalid_argument("unknown layout");
}

void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}

void set_fat_entry(uint8_t* fat, uint32_t cluster, uint32_t value) {
    uint8_t* at = fat + cluster * 3 / 2;
    if (cluster % 2 == 0) {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>((at[1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
        at[0] = static_cast<uint8_t>((at[0] & 0x0F) | ((value << 4) & 0xF0));
        at[1] = static_cast<uint8_t>(value >> 4);
    }
}

// The 11-byte blank-padded directory name of "BASE.EXT".
void put_name(uint8_t* at, const std::string& name) {
    std::memset(at, ' ', 11);
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) {
        throw std::invalid_argument("not an 8.3 name: " + name);
    }
    std::memcpy(at, base.data(), base.size());
    std::memcpy(at + 8, extension.data(), extension.size());
}

}  // namespace

std::vector<uint8_t> build_fat12_image(fat12_layout layout, const std::vector<fat12_file>& files,
                                       uint32_t header_size) {
    const layout_values v = values_of(layout);
    const uint32_t root_sector = 1 + 2 * v.sectors_per_fat;
    const uint32_t root_sectors = v.root_entries * 32 / v.bytes_per_sector;
    const uint32_t data_sector = root_sector + root_sectors;
    const uint32_t cluster_bytes = v.bytes_per_sector * v.sectors_per_cluster;
    const uint32_t cluster_limit = (v.total_sectors - data_sector) / v.sectors_per_cluster;
    if (files.size() > v.root_entries) throw std::runtime_error("too many files");

    std::vector<uint8_t> image(header_size + v.total_sectors * v.bytes_per_sector, 0);
    uint8_t* disk = image.data() + header_size;

    // Boot sector with the BIOS parameter block, so that other FAT tools read the image too.
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(disk, jump, 3);
    std::memcpy(disk + 3, "VORNAKES", 8);
    put16(disk + 11, v.bytes_per_sector);
    disk[13] = static_cast<uint8_t>(v.sectors_per_cluster);
    put16(disk + 14, 1);  // reserved sectors
    disk[16] = 2;         // FAT copies
    put16(disk + 17, v.root_entries);
    put16(disk + 19, v.total_sectors);
    disk[21] = v.media;
    put16(disk + 22, v.sectors_per_fat);
    put16(disk + 24, v.sectors_per_track);
    put16(disk + 26, 2);  // heads
    disk[38] = 0x29;      // extended boot signature
    put32(disk + 39, 0x20261213);
    std::memcpy(disk + 43, "DEMO       ", 11);
    std::memcpy(disk + 54, "FAT12   ", 8);
    disk[510] = 0x55;
    disk[511] = 0xAA;

    std::vector<uint8_t> fat(v.sectors_per_fat * v.bytes_per_sector, 0);
    set_fat_entry(fat.data(), 0, 0xF00 | v.media);
    set_fat_entry(fat.data(), 1, 0xFFF);

    uint32_t next_cluster = 2;
    uint8_t* entry = disk + root_sector * v.bytes_per_sector;
    for (const fat12_file& file : files) {
        const uint32_t clusters =
            static_cast<uint32_t>((file.data.size() + cluster_bytes - 1) / cluster_bytes);
        if (next_cluster + clusters > cluster_limit) throw std::runtime_error("disk full");
        put_name(entry, file.name);
        entry[11] = 0x20;                      // archive
        put16(entry + 22, (12 << 11) | (34 << 5) | (56 / 2));  // 12:34:56
        put16(entry + 24, ((2026 - 1980) << 9) | (12 << 5) | 13);  // 2026-12-13
        put16(entry + 26, clusters == 0 ? 0 : next_cluster);
        put32(entry + 28, static_cast<uint32_t>(file.data.size()));
        for (uint32_t i = 0; i < clusters; ++i) {
            const uint32_t cluster = next_cluster + i;
            set_fat_entry(fat.data(), cluster, i + 1 == clusters ? 0xFFF : cluster + 1);
            const size_t from = static_cast<size_t>(i) * cluster_bytes;
            const size_t count = std::min<size_t>(cluster_bytes, file.data.size() - from);
            std::memcpy(disk + (data_sector + (cluster - 2) * v.sectors_per_cluster) *
                                   v.bytes_per_sector,
                        file.data.data() + from, count);
        }
        next_cluster += clusters;
        entry += 32;
    }
    for (int copy = 0; copy < 2; ++copy) {
        std::memcpy(disk + (1 + copy * v.sectors_per_fat) * v.bytes_per_sector, fat.data(),
                    fat.size());
    }
    return image;
}
