/*
 * Reads MAP.DAT and HEAP.DAT whole from a FAT disk image into zeroed buffers, then copies each
 * catalogue row's 4096-byte grid and 512-byte NPC table out of them into the caller's records.
 * read_map_data opens the image for this one read and hands the volume on to
 * read_map_data_from_volume. Records are written only after both files have been read.
 */
#include "maps/map_data.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "disk/fat_files.h"
#include "disk/scoped_volume.h"
#include "platform/shown_text.h"

namespace {

struct game_file {
    const char* name;
    uint8_t* data;
    int32_t size;
};

}  // namespace

int read_map_data_from_volume(const fat_volume* volume, const char* image_path,
                              const map_entry* catalogue, map_record* records) {
    // Zero-filled, so that a file shorter than its slot table gives the same maps on every run.
    auto map_bytes = std::make_unique<uint8_t[]>(map_file_size);
    auto heap_bytes = std::make_unique<uint8_t[]>(heap_file_size);
    const game_file files[] = {
        {"MAP.DAT", map_bytes.get(), map_file_size},
        {"HEAP.DAT", heap_bytes.get(), heap_file_size},
    };
    for (const game_file& file : files) {
        // A failure on either file returns before the copy loop, so no record has been touched.
        if (fat_volume_read_file(volume, file.name, file.data, file.size, 1) < 0) {
            std::printf("error: read disk image '%s/%s'\n", shown_text(image_path), file.name);
            return -1;
        }
    }
    for (int i = 0; i < map_count; ++i) {
        const map_entry& entry = catalogue[i];
        map_record& record = records[i];
        std::memcpy(record.tiles, map_bytes.get() + entry.map_offset, map_grid_size);
        // A map without a HEAP.DAT table gets an empty NPC table. The row with fixed_npcs set also
        // gets the four fixed entries in slots 0 to 3, and its other slots stay zero.
        if (entry.heap_offset < 0) {
            std::memset(record.npcs, 0, npc_table_size);
            if (entry.fixed_npcs != 0) {
                std::memcpy(record.npcs, fixed_npc_table, sizeof fixed_npc_table);
            }
        } else {
            std::memcpy(record.npcs, heap_bytes.get() + entry.heap_offset, npc_table_size);
        }
    }
    return 0;
}

int read_map_data(const char* image_path, uint32_t header_offset, const map_entry* catalogue,
                  map_record* records) {
    scoped_volume volume;
    if (fat_volume_open(volume.get(), image_path, header_offset) < 0) {
        std::printf("error: read disk image '%s'\n", shown_text(image_path));
        return -1;
    }
    return read_map_data_from_volume(volume.get(), image_path, catalogue, records);
}
