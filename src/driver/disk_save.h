// "--save-disk": a new disk image, the input with the game's files written back into it.
#pragma once

#include <cstdint>

#include "disk/fat_volume.h"
#include "driver/run_settings.h"
#include "platform/malloc_ptr.h"

// One of the game's files: its name in the root directory and the game's size of it (the
// size the renderer reads, and the size written back).
struct game_file_entry {
    const char* name;
    int32_t size;
};
constexpr int game_file_count = 5;
// MAP.DAT, HEAP.DAT, U2TILE.BIN, U2TILE.BI1, U2TILE.BI2.
extern const game_file_entry game_file_table[game_file_count];

// What a --save-disk run writes back: the bytes of each file of game_file_table, at its size.
// Each starts as read from the image; a step that changes a file (the maps imported from
// Tiled, tile art encoded from pictures) puts its new bytes in the file's place.
struct game_files {
    malloc_ptr<uint8_t> bytes[game_file_count];
};

// Reads the five files from the volume into files. A file shorter than the game's size is
// refused with its own line: written back whole, it would be longer than the file on the disk.
// 0, or -1 after printing why; image_path names the image in the lines.
int read_game_files(const fat_volume* volume, const char* image_path, game_files* files);

// Writes the five files into the volume's image, each into its own clusters; directory
// entries, FAT and every other sector stay as they are. 0, or -1 after printing why.
int write_game_files(fat_volume* volume, const char* image_path, const game_files* files);

// The whole run of --save-disk: refuses a path that leads to the input image before anything
// is read, reads the image once, writes the game's files back and writes the image to the
// path as every output file is written (the overwrite question, a temporary name, moved over
// the path when complete). Returns the exit status: 0, or 1 after printing why.
int save_disk_image(const run_settings* settings);
