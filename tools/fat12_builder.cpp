// Builds synthetic FAT12 floppy images: boot sector, both FATs, root directory, file clusters.
#include "fat12_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Boot sector layout: the jump, the BIOS parameter block and the extended boot record.
constexpr int fat_boot_jump_offset = 0;                  // 3 bytes
constexpr int fat_boot_oem_name_offset = 3;              // 8 bytes
constexpr int fat_boot_bytes_per_sector_offset = 11;     // 16 bits
constexpr int fat_boot_sectors_per_cluster_offset = 13;  // 1 byte
constexpr int fat_boot_reserved_sectors_offset = 14;     // 16 bits
constexpr int fat_boot_fat_count_offset = 16;            // 1 byte
constexpr int fat_boot_root_entries_offset = 17;         // 16 bits
constexpr int fat_boot_total_sectors_offset = 19;        // 16 bits
constexpr int fat_boot_media_offset = 21;                // 1 byte
constexpr int fat_boot_sectors_per_fat_offset = 22;      // 16 bits
constexpr int fat_boot_sectors_per_track_offset = 24;    // 16 bits
constexpr int fat_boot_heads_offset = 26;                // 16 bits
constexpr int fat_boot_signature_offset = 38;            // 1 byte: 0x29, the fields below follow
constexpr int fat_boot_volume_id_offset = 39;            // 32 bits
constexpr int fat_boot_volume_label_offset = 43;         // 11 bytes
constexpr int fat_boot_file_system_offset = 54;          // 8 bytes
constexpr int fat_boot_end_mark_offset = 510;            // 0x55, 0xAA

constexpr uint8_t extended_boot_signature = 0x29;
// Written into the parameter block for every layout.
constexpr uint32_t heads = 2;

// A directory entry name: 8 bytes of base name, then 3 of extension, both blank-padded.
constexpr size_t name_base_length = 8;
constexpr size_t name_extension_length = 3;
constexpr size_t packed_name_length = name_base_length + name_extension_length;
// Every file written by build_fat12_image gets this attribute.
constexpr uint8_t fat_attribute_archive = 0x20;

// Little-endian, so 0x1234 is stored as 34 12.
void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// The low half is written first, with the same little-endian order.
void put32(uint8_t* at, uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}

void set_fat_entry(uint8_t* fat, uint32_t cluster, uint32_t value) {
    // Two 12-bit entries share three bytes. An even cluster keeps its low 8 bits in at[0] and its
    // high 4 bits in the low nibble of at[1]. An odd cluster uses the high nibble of at[0] and all
    // of at[1]. For example, cluster 3 with value 0xABC starts at byte 4, gets C in the high
    // nibble of that byte, and puts AB in the next. The nibble owned by the neighbouring entry is
    // kept.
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
    // The blank fill comes first, so short parts stay blank-padded.
    std::memset(at, ' ', packed_name_length);
    // The name splits at the first dot. With no dot, the extension is empty. An empty base such as
    // ".DAT", a base over 8 bytes or an extension over 3 throws. Letter case is copied unchanged.
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > name_base_length ||
        extension.size() > name_extension_length) {
        throw std::invalid_argument("not an 8.3 name: " + name);
    }
    std::memcpy(at, base.data(), base.size());
    std::memcpy(at + name_base_length, extension.data(), extension.size());
}

}  // namespace

// Fields follow the struct order: bytes per sector, sectors per cluster, root entries, total
// sectors, sectors per FAT, sectors per track, media. In the 1440 layout, the root directory
// starts at sector 1 + 2 * 3 = 7.
fat12_geometry fat12_geometry_of(fat12_layout layout) {
    switch (layout) {
        case fat12_layout::sectors_1232:
            return {1024, 1, 192, 1232, 2, 8, 0xFE};
        case fat12_layout::sectors_1440:
            return {512, 2, 112, 1440, 3, 9, 0xF9};
        case fat12_layout::sectors_1280:
            return {512, 2, 112, 1280, 2, 8, 0xFB};
    }
    // Reached only for a value outside the three listed layouts.
    throw std::invalid_argument("unknown layout");
}

size_t fat12_root_entry_offset(fat12_layout layout, uint32_t index, uint32_t header_size) {
    const fat12_geometry g = fat12_geometry_of(layout);
    return header_size + static_cast<size_t>(g.root_sector()) * g.bytes_per_sector +
           static_cast<size_t>(index) * fat_entry_length;
}

// Cluster 2 is the first cluster of the data area, and each later number moves one cluster further
// on.
size_t fat12_cluster_offset(fat12_layout layout, uint32_t cluster, uint32_t header_size) {
    const fat12_geometry g = fat12_geometry_of(layout);
    return header_size +
           (g.data_sector() + static_cast<size_t>(cluster - 2) * g.sectors_per_cluster) *
               g.bytes_per_sector;
}

void fat12_set_cluster(std::vector<uint8_t>& image, fat12_layout layout, uint32_t cluster,
                       uint32_t value, uint32_t header_size) {
    const fat12_geometry g = fat12_geometry_of(layout);
    // Copy k starts at sector 1 + k * sectors_per_fat, so the 1440 layout writes at sectors 1 and
    // 4.
    for (uint32_t copy = 0; copy < fat12_fat_copies; ++copy) {
        const uint32_t fat_sector = fat12_reserved_sectors + copy * g.sectors_per_fat;
        set_fat_entry(image.data() + header_size + fat_sector * g.bytes_per_sector, cluster, value);
    }
}

void fat12_put_entry(uint8_t* at, const char* packed_name, uint8_t attribute, uint32_t cluster,
                     uint32_t size, uint32_t date, uint32_t time) {
    // Zeroing first leaves every field not written below at zero.
    std::memset(at, 0, fat_entry_length);
    std::memcpy(at + fat_entry_name_offset, packed_name, packed_name_length);
    at[fat_entry_attribute_offset] = attribute;
    put16(at + fat_entry_time_offset, time);
    put16(at + fat_entry_date_offset, date);
    put16(at + fat_entry_cluster_offset, cluster);
    put32(at + fat_entry_size_offset, size);
}

std::vector<uint8_t> build_fat12_image(fat12_layout layout, const std::vector<fat12_file>& files,
                                       uint32_t header_size) {
    const fat12_geometry v = fat12_geometry_of(layout);
    const uint32_t cluster_bytes = v.cluster_bytes();
    // Each file takes one root-directory slot.
    if (files.size() > v.root_entries)
        throw std::runtime_error("too many files");

    // The image starts zero-filled, so the header, unused clusters and the tail of each last
    // cluster stay zero.
    std::vector<uint8_t> image(header_size + v.total_sectors * v.bytes_per_sector, 0);
    uint8_t* disk = image.data() + header_size;

    // Boot sector with the BIOS parameter block, so that other FAT tools read the image too.
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(disk + fat_boot_jump_offset, jump, sizeof jump);
    std::memcpy(disk + fat_boot_oem_name_offset, "VORNAKES", 8);
    put16(disk + fat_boot_bytes_per_sector_offset, v.bytes_per_sector);
    disk[fat_boot_sectors_per_cluster_offset] = static_cast<uint8_t>(v.sectors_per_cluster);
    put16(disk + fat_boot_reserved_sectors_offset, fat12_reserved_sectors);
    disk[fat_boot_fat_count_offset] = static_cast<uint8_t>(fat12_fat_copies);
    put16(disk + fat_boot_root_entries_offset, v.root_entries);
    put16(disk + fat_boot_total_sectors_offset, v.total_sectors);
    disk[fat_boot_media_offset] = v.media;
    put16(disk + fat_boot_sectors_per_fat_offset, v.sectors_per_fat);
    put16(disk + fat_boot_sectors_per_track_offset, v.sectors_per_track);
    put16(disk + fat_boot_heads_offset, heads);
    disk[fat_boot_signature_offset] = extended_boot_signature;
    put32(disk + fat_boot_volume_id_offset, 0x20261213);
    std::memcpy(disk + fat_boot_volume_label_offset, "DEMO       ", 11);
    std::memcpy(disk + fat_boot_file_system_offset, "FAT12   ", 8);
    disk[fat_boot_end_mark_offset] = 0x55;
    disk[fat_boot_end_mark_offset + 1] = 0xAA;

    // FAT entries 0 and 1 are reserved. Entry 0 carries the media byte under 0xF00, so media 0xF9
    // gives 0xFF9.
    fat12_set_cluster(image, layout, 0, 0xF00 | v.media, header_size);
    fat12_set_cluster(image, layout, 1, 0xFFF, header_size);

    // Files are laid end to end from cluster 2, so each file's chain is contiguous.
    uint32_t next_cluster = 2;
    for (size_t index = 0; index < files.size(); ++index) {
        const fat12_file& file = files[index];
        // This rounds up. A 1500-byte file with 1024-byte clusters takes 2. An empty file takes
        // none, gets start cluster 0, and gets no FAT entries.
        const uint32_t clusters =
            static_cast<uint32_t>((file.data.size() + cluster_bytes - 1) / cluster_bytes);
        // The last cluster used is next_cluster + clusters - 1, so this sum may equal
        // cluster_limit().
        if (next_cluster + clusters > v.cluster_limit())
            throw std::runtime_error("disk full");
        char packed[packed_name_length];
        put_name(reinterpret_cast<uint8_t*>(packed), file.name);
        fat12_put_entry(
            &image[fat12_root_entry_offset(layout, static_cast<uint32_t>(index), header_size)],
            packed, fat_attribute_archive, clusters == 0 ? 0 : next_cluster,
            static_cast<uint32_t>(file.data.size()));
        for (uint32_t i = 0; i < clusters; ++i) {
            const uint32_t cluster = next_cluster + i;
            // Each cluster points to the next one, and the last gets the 0xFFF end mark.
            fat12_set_cluster(image, layout, cluster, i + 1 == clusters ? 0xFFF : cluster + 1,
                              header_size);
            const size_t from = static_cast<size_t>(i) * cluster_bytes;
            // Only the last cluster gets a short copy. For the 1500-byte file, that is 476 bytes.
            const size_t count = std::min<size_t>(cluster_bytes, file.data.size() - from);
            std::memcpy(&image[fat12_cluster_offset(layout, cluster, header_size)],
                        file.data.data() + from, count);
        }
        next_cluster += clusters;
    }
    return image;
}
