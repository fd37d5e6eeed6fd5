// The volume's own description of its layout: the FAT12 BIOS parameter block in the boot
// sector, as DOS and mtools follow it.
#pragma once

#include <cstdint>

#include "disk/fat_volume.h"

// Bytes of the boot sector the parameter block needs.
constexpr uint32_t fat_boot_sector_bytes = 64;

// 0 and the layout when the boot sector holds a FAT12 parameter block whose every field is
// plausible and whose volume fits the disk_bytes of the disk; -1 otherwise (nothing printed).
int fat_layout_from_boot_sector(const uint8_t* boot, uint64_t disk_bytes, fat_geometry* geometry);

// True when the first FAT begins as every FAT does: a media byte (0xF0 or above), then 0xFF 0xFF.
bool fat_starts_with_media_mark(const uint8_t* fat);

// Prints the container and the layout found, one line:
// "container D88, 2HD: 77 cylinders, 2 heads, 8 sectors of 1024 bytes; FAT12 layout from the
// boot sector".
void fat_volume_print_layout(const fat_volume* volume);
