#include "disk/fat_volume.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bytes/little_endian.h"
#include "disk/fat_boot_sector.h"
#include "platform/platform.h"
#include "platform/shown_text.h"

namespace {

// One accepted disk layout, recognised by the number of bytes behind the container header.
struct accepted_disk {
    uint32_t disk_bytes;
    fat_geometry geometry;
};

// Checked in this order; the first exact size match wins.
constexpr accepted_disk accepted_disks[] = {
    {0x134000, {77, 2, 8, 1024, 1232, 1, 2, 5, 192, 6, 11, 1}},
    {0xB4000, {80, 2, 9, 512, 1440, 1, 3, 7, 112, 7, 14, 2}},
    {0xA0000, {80, 2, 8, 512, 1280, 1, 2, 5, 112, 7, 12, 2}},
};

// The largest disk of the table: a file longer than this and its header is no image of ours.
constexpr uint32_t largest_disk_bytes = 0x134000;
// Far above the largest floppy container (a 1.44 MB disk with every sector's ID stored).
constexpr uint64_t largest_container_bytes = 4 * 1024 * 1024;

// The geometry whose size plus the header length equals the file size, or null.
// Summed in 64 bits so that a large header length cannot wrap onto a small file.
const fat_geometry* geometry_for_size(int32_t file_size, uint32_t header_offset) {
    for (const accepted_disk& disk : accepted_disks) {
        if (static_cast<uint64_t>(file_size) ==
            static_cast<uint64_t>(header_offset) + disk.disk_bytes) {
            return &disk.geometry;
        }
    }
    return nullptr;
}

// Recognises the container of a loaded image and makes image hold the sectors in linear order:
// in place when the container stores them so, otherwise in a copy (the file then kept in
// container_file). Prints why on failure.
int place_container(fat_volume* volume, const char* name) {
    disk_container* container = &volume->container;
    if (disk_container_recognise(container, volume->image, static_cast<size_t>(volume->file_size),
                                 name) < 0)
        return -1;
    if (container->contiguous) {
        volume->header_offset = container->data_offset;
        return 0;
    }
    const uint32_t linear_size = disk_container_linear_size(container);
    uint8_t* linear = static_cast<uint8_t*>(std::malloc(linear_size));
    if (linear == nullptr) {
        std::puts("memory exhausted!");
        return -1;
    }
    disk_container_copy_linear(container, volume->image, linear);
    volume->container_file = volume->image;
    volume->container_file_size = volume->file_size;
    volume->image = linear;
    volume->file_size = static_cast<int32_t>(linear_size);
    volume->header_offset = 0;
    return 0;
}

// The plain reading: header_offset bytes of header, then a disk of a size the table knows.
int place_plain(fat_volume* volume, const char* name) {
    const fat_geometry* geometry = geometry_for_size(volume->file_size, volume->header_offset);
    if (geometry == nullptr ||
        disk_container_plain(&volume->container, volume->header_offset, geometry->cylinders,
                             geometry->heads, geometry->sectors_per_track,
                             geometry->bytes_per_sector) < 0) {
        if (geometry == nullptr)
            std::printf("unsupported image '%s'\n", shown_text(name));
        return -1;
    }
    return 0;
}

// Finds the container and the layout and decodes the FAT of a volume whose image is loaded;
// on failure prints why (naming the image as name) and leaves the record zero.
int finish_open(fat_volume* volume, const char* name, bool recognise) {
    if ((recognise ? place_container(volume, name) : place_plain(volume, name)) < 0) {
        fat_volume_free(volume, 0);
        return -1;
    }
    // The boot sector's own description, where it is a valid one; otherwise the size table.
    const uint64_t disk_bytes = static_cast<uint64_t>(volume->file_size) - volume->header_offset;
    const uint8_t* boot = volume->image + volume->header_offset;
    const fat_geometry* geometry = geometry_for_size(volume->file_size, volume->header_offset);
    volume->layout_from_boot_sector =
        disk_bytes >= fat_boot_sector_bytes &&
        fat_layout_from_boot_sector(boot, disk_bytes, &volume->geometry) == 0;
    if (!volume->layout_from_boot_sector) {
        if (geometry == nullptr) {
            std::printf("unsupported image '%s'\n", shown_text(name));
            std::printf(
                "(its %s disk is of no size the program knows, and its boot sector "
                "describes no FAT12 volume)\n",
                container_kind_title(volume->container.kind));
            fat_volume_free(volume, 0);
            return -1;
        }
        volume->geometry = *geometry;
    }
    const fat_geometry& g = volume->geometry;
    volume->fat12_marked =
        volume->layout_from_boot_sector ||
        fat_starts_with_media_mark(volume->image + fat_sector_offset(volume, g.fat_start_sector));
    // The boot sector, the FATs and the root directory must all be there.
    if (fat_volume_require(volume, 0, g.data_start_sector) < 0) {
        fat_volume_free(volume, 0);
        return -1;
    }
    if (fat_decode_table(volume) < 0) {
        std::printf("can't get fat '%s' offset=%08X\n", shown_text(name), volume->header_offset);
        fat_volume_free(volume, 0);
        return -1;
    }
    return 0;
}

}  // namespace

int fat_read_image_file(const char* path, uint32_t header_offset, uint8_t** bytes, int32_t* size) {
    *bytes = nullptr;
    *size = 0;
    // Only a regular file is opened: a FIFO or device could block or never end.
    if (!platform_is_regular_file(path)) {
        std::printf("open error '%s'\n", shown_text(path));
        return -1;
    }
    FILE* file = platform_fopen(path, "rb");
    if (file == nullptr) {
        std::printf("open error '%s'\n", shown_text(path));
        return -1;
    }
    int result = -1;
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) < 0 || (end = std::ftell(file)) < 0) {
        std::printf("seek error '%s' (SEEK_END)\n", shown_text(path));
    } else if (std::fseek(file, 0, SEEK_SET) < 0) {
        std::printf("seek error '%s' (SEEK_SET)\n", shown_text(path));
    } else if (static_cast<uint64_t>(end) >
               (header_offset == fat_recognise_container
                    ? largest_container_bytes
                    : static_cast<uint64_t>(header_offset) + largest_disk_bytes)) {
        // No geometry takes a file this long, so it is refused as the size test would refuse
        // it, without reading it into memory first.
        std::printf("unsupported image '%s'\n", shown_text(path));
    } else {
        // At least one byte, so that an empty file fails as a short read on every platform.
        *bytes = static_cast<uint8_t*>(std::malloc(end > 0 ? static_cast<size_t>(end) : 1));
        if (*bytes == nullptr) {
            std::puts("memory exhausted!");
        } else if (!platform_read_all(file, *bytes, static_cast<size_t>(end))) {
            // Also a file that another program shortened after its size was taken.
            std::printf("read error '%s'\n", shown_text(path));
            std::free(*bytes);
            *bytes = nullptr;
        } else {
            *size = static_cast<int32_t>(end);
            result = 0;
        }
    }
    std::fclose(file);
    return result;
}

int fat_volume_open(fat_volume* volume, const char* path, uint32_t header_offset) {
    std::memset(volume, 0, sizeof *volume);
    const bool recognise = header_offset == fat_recognise_container;
    volume->header_offset = recognise ? 0 : header_offset;
    if (fat_read_image_file(path, header_offset, &volume->image, &volume->file_size) < 0) {
        fat_volume_free(volume, 0);
        return -1;
    }
    return finish_open(volume, path, recognise);
}

int fat_volume_open_memory(fat_volume* volume, const uint8_t* bytes, size_t size, const char* name,
                           uint32_t header_offset) {
    std::memset(volume, 0, sizeof *volume);
    const bool recognise = header_offset == fat_recognise_container;
    volume->header_offset = recognise ? 0 : header_offset;
    if (size > INT32_MAX) {
        std::printf("unsupported image '%s'\n", shown_text(name));
        return -1;
    }
    volume->file_size = static_cast<int32_t>(size);
    volume->image = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (volume->image == nullptr) {
        std::puts("memory exhausted!");
        fat_volume_free(volume, 0);
        return -1;
    }
    if (size > 0)
        std::memcpy(volume->image, bytes, size);
    return finish_open(volume, name, recognise);
}

void fat_volume_free(fat_volume* volume, int free_record) {
    // image is a linear copy of the sectors when the file as read is kept in container_file.
    std::free(volume->container_file);
    std::free(volume->image);
    std::free(volume->fat);
    disk_container_free(&volume->container);
    if (free_record != 0) {
        std::free(volume);
    } else {
        std::memset(volume, 0, sizeof *volume);
    }
}

int fat_decode_table(fat_volume* volume) {
    if (volume == nullptr || volume->image == nullptr)
        return -1;
    const fat_geometry& g = volume->geometry;
    volume->cluster_count = (g.total_sectors - g.data_start_sector) / g.sectors_per_cluster;
    // Entries 0 and 1 hold the media byte and an end mark; the data clusters follow.
    const int32_t entries = fat_entry_count(volume);
    const int32_t fat_length = g.bytes_per_sector * g.sectors_per_fat;
    if (2 * fat_length / 3 < entries) {
        std::puts("can't calculate FAT size");
        return -1;
    }
    volume->fat =
        static_cast<int32_t*>(std::malloc(static_cast<size_t>(entries) * sizeof(int32_t)));
    if (volume->fat == nullptr) {
        std::puts("memory exhausted!");
        return -1;
    }
    // The FAT's sectors follow one another in the image. Two 12-bit entries share three
    // bytes: the even entry is the low 12 bits of the first two, the odd entry the high 12
    // bits of the last two, which are read only when that entry is stored. The check above
    // keeps every entry inside the FAT.
    const uint8_t* table = volume->image + fat_sector_offset(volume, g.fat_start_sector);
    for (int32_t even = 0; even < entries; even += 2) {
        const uint8_t* triple = table + even / 2 * 3;
        volume->fat[even] = load_le16(triple) & 0x0FFF;
        if (even + 1 < entries)
            volume->fat[even + 1] = load_le16(triple + 1) >> 4;
    }
    return 0;
}

int fat_volume_require(const fat_volume* volume, int32_t first, int32_t count) {
    const disk_container* container = &volume->container;
    if (container->missing_count == 0 || count <= 0)
        return 0;
    // The volume's sectors may be smaller or larger than the container's: compare bytes.
    const uint64_t sector_bytes = static_cast<uint64_t>(volume->geometry.bytes_per_sector);
    const uint64_t start = static_cast<uint64_t>(first) * sector_bytes;
    const uint64_t end = start + static_cast<uint64_t>(count) * sector_bytes;
    const uint64_t physical = static_cast<uint64_t>(container->bytes_per_sector);
    return disk_container_require(
        container, static_cast<int32_t>(start / physical),
        static_cast<int32_t>((end + physical - 1) / physical - start / physical), nullptr);
}

int32_t fat_entry_count(const fat_volume* volume) {
    return volume->cluster_count + 2;
}

uint32_t fat_sector_offset(const fat_volume* volume, int32_t sector) {
    return volume->header_offset +
           static_cast<uint32_t>(sector) * static_cast<uint32_t>(volume->geometry.bytes_per_sector);
}

int32_t fat_cluster_to_sector(const fat_volume* volume, int32_t cluster) {
    if (cluster < 2 || cluster >= fat_entry_count(volume))
        return -1;
    const fat_geometry& g = volume->geometry;
    return g.data_start_sector + (cluster - 2) * g.sectors_per_cluster;
}

int32_t fat_sector_to_cluster(const fat_volume* volume, int32_t sector, int32_t* index_in_cluster) {
    const fat_geometry& g = volume->geometry;
    const int32_t data_sector = sector - g.data_start_sector;
    if (index_in_cluster != nullptr)
        *index_in_cluster = data_sector % g.sectors_per_cluster;
    return data_sector / g.sectors_per_cluster + 2;
}

int32_t fat_next_cluster(const fat_volume* volume, int32_t cluster) {
    if (cluster < 0 || cluster >= fat_entry_count(volume))
        return -1;
    return volume->fat[cluster];
}

void fat_cluster_to_chs(const fat_volume* volume, int32_t cluster, int32_t* cylinder, int32_t* head,
                        int32_t* sector) {
    // A cluster without a sector (-1) comes out as 0/0/0 through the rounding toward zero.
    const fat_geometry& g = volume->geometry;
    const int32_t logical = fat_cluster_to_sector(volume, cluster);
    *cylinder = logical / (g.sectors_per_track * g.heads);
    const int32_t in_cylinder = logical - g.heads * g.sectors_per_track * *cylinder;
    *head = in_cylinder / g.sectors_per_track;
    *sector = in_cylinder - g.sectors_per_track * *head + 1;
}

int32_t fat_chs_to_cluster(const fat_volume* volume, int32_t cylinder, int32_t head, int32_t sector,
                           int32_t* index_in_cluster) {
    const fat_geometry& g = volume->geometry;
    const int32_t logical = sector + (g.heads * cylinder + head) * g.sectors_per_track - 1;
    return fat_sector_to_cluster(volume, logical, index_in_cluster);
}
