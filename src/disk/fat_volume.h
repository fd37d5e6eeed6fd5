// A floppy disk image held whole in memory: a container (recognised by its content, or a
// header of header_offset bytes given by the caller) holding the sectors of a FAT12 file
// system. The layout is the boot sector's where it describes a valid one, otherwise chosen by
// the disk's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/disk_container.h"

// The header_offset that asks for the container to be recognised by the file's content.
constexpr uint32_t fat_recognise_container = UINT32_MAX;

// The layout of one accepted disk; sector numbers count from logical sector 0.
struct fat_geometry {
    int32_t cylinders;
    int32_t heads;
    int32_t sectors_per_track;
    int32_t bytes_per_sector;
    int32_t total_sectors;
    int32_t fat_start_sector;  // the first FAT copy, the one that is read
    int32_t sectors_per_fat;
    int32_t root_dir_sector;
    int32_t root_dir_entries;
    int32_t root_dir_sectors;
    int32_t data_start_sector;  // where cluster 2 begins
    int32_t sectors_per_cluster;
};

struct fat_volume {
    uint32_t header_offset;  // byte position of logical sector 0 in the image file
    int32_t file_size;       // size of the whole image file
    uint8_t* image;          // owned: file_size bytes, container header included
    int32_t cluster_count;   // clusters of the data area, numbered 2 .. cluster_count+1
    int32_t* fat;            // owned: the 12-bit FAT value of clusters 0 .. cluster_count+1
    fat_geometry geometry;   // from the boot sector, or chosen by the disk's size
    // Where the container keeps the sectors. When it keeps them other than in linear order,
    // image holds them in linear order (header_offset 0, file_size their length) and
    // container_file the file as read, for writing back.
    disk_container container;
    uint8_t* container_file;  // owned, or null when image is the file itself
    int32_t container_file_size;
    bool layout_from_boot_sector;  // the boot sector's parameter block gave the geometry
    bool fat12_marked;             // that, or the first FAT begins with a media byte and 0xFF 0xFF
};

// Reads the image file whole into memory (*bytes, release with free; *size its length): the
// one read of the file in a run, so that every part of the run sees the same image even when
// the file is changed meanwhile. A file longer than any accepted disk behind header_offset (or
// than any container, for fat_recognise_container) is refused unread. 0, or -1 after printing
// why (nothing is then held).
int fat_read_image_file(const char* path, uint32_t header_offset, uint8_t** bytes, int32_t* size);
// Reads the image file (fat_read_image_file) and opens the volume it holds. header_offset
// fat_recognise_container recognises the container; any other value reads that many bytes of
// header and then the sectors. 0, or -1 after printing why (the record is then all zero).
int fat_volume_open(fat_volume* volume, const char* path, uint32_t header_offset);
// The same from image bytes already in memory (copied into the record); name stands for
// the path in the messages.
int fat_volume_open_memory(fat_volume* volume, const uint8_t* bytes, size_t size, const char* name,
                           uint32_t header_offset);
// Releases image and fat; with free_record non-zero the record itself (heap) too,
// otherwise the record is zeroed.
void fat_volume_free(fat_volume* volume, int free_record);
// Decodes the first FAT copy, read in place from the image, into volume->fat. 0 or -1.
// Called by fat_volume_open only.
int fat_decode_table(fat_volume* volume);
// The entries of fat: cluster_count + 2, as the data area's cluster numbers begin at 2.
int32_t fat_entry_count(const fat_volume* volume);

// 0 when the count sectors from first are all in the container, otherwise -1 after a line
// naming the container and the first missing sector.
int fat_volume_require(const fat_volume* volume, int32_t first, int32_t count);

uint32_t fat_sector_offset(const fat_volume* volume, int32_t sector);
int32_t fat_cluster_to_sector(const fat_volume* volume, int32_t cluster);
int32_t fat_sector_to_cluster(const fat_volume* volume, int32_t sector, int32_t* index_in_cluster);
int32_t fat_next_cluster(const fat_volume* volume, int32_t cluster);
void fat_cluster_to_chs(const fat_volume* volume, int32_t cluster, int32_t* cylinder, int32_t* head,
                        int32_t* sector);
int32_t fat_chs_to_cluster(const fat_volume* volume, int32_t cylinder, int32_t head, int32_t sector,
                           int32_t* index_in_cluster);
