/*
 * Reads a FAT12 layout from a boot sector's parameter block and refuses it unless every field is
 * in range, the volume fits the disk and the FAT has room for every cluster's entry. The accepted
 * fields, and the sector numbers derived from them, fill a fat_geometry. The file also checks the
 * start of a FAT for the media mark, and prints a one-line summary of a volume, naming the medium
 * by its sector size and count.
 */
#include "disk/fat_boot_sector.h"

#include <cstdint>
#include <cstdio>

#include "bytes/little_endian.h"

namespace {

// BIOS parameter block:
//   +0x0B 2 bytes per sector, +0x0D 1 sectors per cluster, +0x0E 2 reserved sectors,
//   +0x10 1 FAT copies, +0x11 2 root entries, +0x13 2 total sectors (0: +0x20 4),
//   +0x15 1 media, +0x16 2 sectors per FAT, +0x18 2 sectors per track, +0x1A 2 heads.
constexpr int bytes_per_sector_offset = 0x0B;
constexpr int sectors_per_cluster_offset = 0x0D;
constexpr int reserved_sectors_offset = 0x0E;
constexpr int fat_copies_offset = 0x10;
constexpr int root_entries_offset = 0x11;
constexpr int total_sectors_offset = 0x13;
constexpr int media_offset = 0x15;
constexpr int sectors_per_fat_offset = 0x16;
constexpr int sectors_per_track_offset = 0x18;
constexpr int heads_offset = 0x1A;
constexpr int total_sectors_32_offset = 0x20;

constexpr uint32_t directory_entry_bytes = 32;
// FAT12 ends below this many clusters; above it the FAT has 16-bit entries.
constexpr uint32_t fat12_cluster_limit = 4085;

// value & (value - 1) clears the lowest set bit, so only a value with a single set bit gives zero;
// 0 is refused on its own.
bool is_power_of_two(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

int fat_layout_from_boot_sector(const uint8_t* boot, uint64_t disk_bytes, fat_geometry* geometry) {
    const uint32_t bytes_per_sector = load_le16(boot + bytes_per_sector_offset);
    const uint32_t sectors_per_cluster = boot[sectors_per_cluster_offset];
    const uint32_t reserved = load_le16(boot + reserved_sectors_offset);
    const uint32_t fat_copies = boot[fat_copies_offset];
    const uint32_t root_entries = load_le16(boot + root_entries_offset);
    uint32_t total = load_le16(boot + total_sectors_offset);
    // The 16-bit count is zero when the volume needs the 32-bit field.
    if (total == 0)
        total = load_le32(boot + total_sectors_32_offset);
    const uint32_t media = boot[media_offset];
    const uint32_t sectors_per_fat = load_le16(boot + sectors_per_fat_offset);
    const uint32_t sectors_per_track = load_le16(boot + sectors_per_track_offset);
    const uint32_t heads = load_le16(boot + heads_offset);
    if (!is_power_of_two(bytes_per_sector) || bytes_per_sector < 128 || bytes_per_sector > 4096 ||
        !is_power_of_two(sectors_per_cluster) || sectors_per_cluster > 128 || reserved < 1 ||
        fat_copies < 1 || fat_copies > 2 || root_entries == 0 || media < 0xF0 ||
        sectors_per_fat == 0 || sectors_per_track < 1 || sectors_per_track > 63 || heads < 1 ||
        heads > 2)
        return -1;
    // The volume lies inside the disk; sums in 64 bits.
    if (static_cast<uint64_t>(total) * bytes_per_sector > disk_bytes)
        return -1;
    // Rounded up to whole sectors. Example, a 2HD volume with 1024-byte sectors, 1 reserved
    // sector, two FATs of 2 sectors, 192 root entries and 1232 sectors: root_sectors = 6,
    // root_sector = 5, data_sector = 11 and clusters = 1221.
    const uint64_t root_sectors =
        (uint64_t{root_entries} * directory_entry_bytes + bytes_per_sector - 1) / bytes_per_sector;
    const uint64_t root_sector = uint64_t{reserved} + uint64_t{fat_copies} * sectors_per_fat;
    const uint64_t data_sector = root_sector + root_sectors;
    // A layout that leaves no data sectors is refused here, before the subtraction below could
    // wrap.
    if (data_sector >= total)
        return -1;
    const uint64_t clusters = (total - data_sector) / sectors_per_cluster;
    // FAT12, and a FAT long enough for every cluster's entry (two to three bytes).
    if (clusters < 1 || clusters + 2 > fat12_cluster_limit ||
        (clusters + 2) * 3 > uint64_t{sectors_per_fat} * bytes_per_sector * 2)
        return -1;
    const uint32_t track_sectors = sectors_per_track * heads;
    // Rounded up, so a partial last cylinder still counts: 1232 sectors at 16 per cylinder give
    // 77.
    geometry->cylinders = static_cast<int32_t>((total + track_sectors - 1) / track_sectors);
    geometry->heads = static_cast<int32_t>(heads);
    geometry->sectors_per_track = static_cast<int32_t>(sectors_per_track);
    geometry->bytes_per_sector = static_cast<int32_t>(bytes_per_sector);
    geometry->total_sectors = static_cast<int32_t>(total);
    geometry->fat_start_sector = static_cast<int32_t>(reserved);
    geometry->sectors_per_fat = static_cast<int32_t>(sectors_per_fat);
    geometry->root_dir_sector = static_cast<int32_t>(root_sector);
    geometry->root_dir_entries = static_cast<int32_t>(root_entries);
    geometry->root_dir_sectors = static_cast<int32_t>(root_sectors);
    geometry->data_start_sector = static_cast<int32_t>(data_sector);
    geometry->sectors_per_cluster = static_cast<int32_t>(sectors_per_cluster);
    return 0;
}

bool fat_starts_with_media_mark(const uint8_t* fat) {
    // Reads three bytes, so fat must hold at least that many.
    return fat[0] >= 0xF0 && fat[1] == 0xFF && fat[2] == 0xFF;
}

namespace {

// The PC-98 name of a medium with the container's sectors.
const char* medium_name(const disk_container* container) {
    // Only the sector size and the sector count decide the name; the cylinder count plays no part.
    const int32_t sectors = container->sectors_per_track;
    if (container->bytes_per_sector == 1024 && sectors == 8)
        return "2HD";
    if (container->bytes_per_sector == 512 && (sectors == 8 || sectors == 9))
        return "2DD";
    if (container->bytes_per_sector == 512 && sectors == 15)
        return "2HC";
    if (container->bytes_per_sector == 512 && sectors == 18)
        return "2HQ";
    return "disk";
}

}  // namespace

void fat_volume_print_layout(const fat_volume* volume) {
    const disk_container* container = &volume->container;
    std::printf("container %s", container_kind_title(container->kind));
    // Only plain containers show their header length, and only FDI notes header fields that are
    // not filled.
    if (container->kind == container_kind::plain)
        std::printf(" (%u-byte header)", container->data_offset);
    else if (container->kind == container_kind::fdi && !container->header_filled)
        std::fputs(" (header fields not filled)", stdout);
    std::printf(", %s: %d cylinders, %d heads, %d sectors of %d bytes; FAT12 layout from the %s\n",
                medium_name(container), container->cylinders, container->heads,
                container->sectors_per_track, container->bytes_per_sector,
                volume->layout_from_boot_sector ? "boot sector" : "disk's size");
}
