// Directory search and file transfer on an open fat_volume: 8.3 names, the root
// directory, cluster chains, and the formatting of directory entries.
#pragma once

#include <cstdint>

#include "disk/fat_volume.h"

// Directory entry layout (32 bytes).
constexpr int fat_entry_name_offset = 0;        // 8 bytes base name + 3 bytes extension
constexpr int fat_entry_attribute_offset = 11;  // 1 byte
constexpr int fat_entry_time_offset = 22;       // 16 bits
constexpr int fat_entry_date_offset = 24;       // 16 bits
constexpr int fat_entry_cluster_offset = 26;    // 16 bits
constexpr int fat_entry_size_offset = 28;       // 32 bits
constexpr int fat_entry_length = 32;
constexpr int fat_attribute_directory = 0x10;
// A first name byte 0xE5 marks a deleted entry, so a name that begins with 0xE5 is stored
// with 0x05 in its place.
constexpr uint8_t fat_deleted_mark = 0xE5;
constexpr uint8_t fat_escaped_deleted_mark = 0x05;

// Packs text into 11 blank-padded bytes and a NUL. 0, or -1 when it does not fit 8.3.
int fat_pack_name(char packed[12], const char* name);
// The matching 32-byte entry inside volume->image, or null. dir_cluster < 2 is the root.
const uint8_t* fat_find_entry(const fat_volume* volume, int32_t dir_cluster, int32_t max_entries,
                              const char* packed_name, int ignore_case);
int32_t fat_entry_cluster(const uint8_t* entry);
uint32_t fat_entry_size(const uint8_t* entry);

// Root-directory file operations; each prints its own line and returns -1 on failure.
// The size is the directory entry's field, 0 to 0xFFFFFFFF.
int64_t fat_volume_file_size(const fat_volume* volume, const char* name, int ignore_case);
int fat_volume_read_file(const fat_volume* volume, const char* name, uint8_t* destination,
                         int32_t expected_size, int ignore_case);
int fat_volume_write_file(fat_volume* volume, const char* name, const uint8_t* source,
                          int32_t length, int ignore_case);
int fat_volume_save(const fat_volume* volume, const char* path);
int fat_volume_walk_path(const fat_volume* volume, const char* path, int32_t* cluster,
                         int32_t* entry_budget, int ignore_case);

void fat_format_date(char text[11], const uint8_t* entry);
void fat_format_time(char text[9], const uint8_t* entry);
void fat_format_attributes(char text[7], const uint8_t* entry);
