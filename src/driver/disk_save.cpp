/*
 * Carries out --save-disk: it opens the input volume and reads the five game files into buffers at
 * the game's sizes. With -s or -m it encodes the pictures into the three tile files, then writes
 * all five back into the volume and builds a container image that goes to the output path. The
 * game_files buffers are shared by the read, encode and write steps, which must run in that order,
 * and each step stops at its first failure.
 */
#include "driver/disk_save.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "disk/fat_files.h"
#include "disk/scoped_volume.h"
#include "disk/volume_image.h"
#include "driver/run_sequence.h"
#include "maps/map_catalogue.h"
#include "output/output_file.h"
#include "platform/platform.h"
#include "platform/shown_text.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"
#include "tiles/tile_encode.h"

// The order matters: entries 2 to 4 must be the tile files in tile_file_layouts order, because
// encode_tile_art finds them by counting from first_tile_file.
const game_file_entry game_file_table[game_file_count] = {
    {"MAP.DAT", map_file_size},
    {"HEAP.DAT", heap_file_size},
    {tile_file_layouts[0].name, tile_file_layouts[0].tile_count* disk_tile_bytes},
    {tile_file_layouts[1].name, tile_file_layouts[1].tile_count* disk_tile_bytes},
    {tile_file_layouts[2].name, tile_file_layouts[2].tile_count* disk_tile_bytes},
};

namespace {

// Reads file i of game_file_table into its buffer. 0, or -1 after printing why.
int read_game_file(const fat_volume* volume, int index, game_files* files) {
    const game_file_entry& file = game_file_table[index];
    const int64_t recorded = fat_volume_file_size(volume, file.name, 1);
    // A negative size ends the read, and read_game_files then names the file that failed.
    if (recorded < 0)
        return -1;
    // Written back whole, a shorter file would run past its clusters; the renderer only warns.
    if (recorded < file.size) {
        std::printf(
            "error: '%s' holds %lld bytes, fewer than the game's %d: --save-disk "
            "writes whole files only\n",
            file.name, static_cast<long long>(recorded), file.size);
        return -1;
    }
    // A file longer than the game's size is accepted; only its first file.size bytes are read, and
    // only those are written back.
    files->bytes[index].reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(file.size))));
    if (files->bytes[index] == nullptr) {
        std::puts("memory exhausted!");
        return -1;
    }
    return fat_volume_read_file(volume, file.name, files->bytes[index].get(), file.size, 1);
}

// The place of the first tile file in game_file_table; the three follow in the order of
// tile_file_layouts.
constexpr int first_tile_file = 2;

// With -s (and -m), the pictures encoded into the tile files' bytes. 0, or -1 after printing
// why.
int encode_tile_art(const run_settings* settings, game_files* files) {
    // Without -s or -m, the tile files go back exactly as they were read.
    if (!settings->use_bitmap_files)
        return 0;
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    if (read_sheet_pictures(settings, shapes.get(), masks.get()) < 0)
        return -1;
    // Each tile_file points into a buffer already read, so encoding overwrites those bytes in
    // place. For example, k = 0 uses table entry 2.
    tile_file tiles[std::size(tile_file_layouts)];
    for (size_t k = 0; k < std::size(tile_file_layouts); ++k) {
        const tile_file_layout& layout = tile_file_layouts[k];
        const int index = first_tile_file + static_cast<int>(k);
        tiles[k] = {layout.name, files->bytes[index].get(), game_file_table[index].size,
                    layout.tile_count, layout.first_row};
    }
    if (encode_tile_sheets(shapes.get(), masks.get(), tiles, static_cast<int>(std::size(tiles))) <
        0) {
        std::printf("error: tile art '%s' not written into the tile files\n",
                    shown_text(settings->shape_bitmap));
        return -1;
    }
    return 0;
}

}  // namespace

// Stops at the first file that fails; the buffers read before it stay in files.
int read_game_files(const fat_volume* volume, const char* image_path, game_files* files) {
    for (int i = 0; i < game_file_count; ++i) {
        if (read_game_file(volume, i, files) < 0) {
            std::printf("error: read disk image '%s/%s'\n", shown_text(image_path),
                        game_file_table[i].name);
            return -1;
        }
    }
    return 0;
}

int write_game_files(fat_volume* volume, const char* image_path, const game_files* files) {
    // A failure part way leaves the earlier files already written into the volume; nothing is
    // undone.
    for (int i = 0; i < game_file_count; ++i) {
        const game_file_entry& file = game_file_table[i];
        if (fat_volume_write_file(volume, file.name, files->bytes[i].get(), file.size, 1) < 0) {
            std::printf("error: write disk image '%s/%s'\n", shown_text(image_path), file.name);
            return -1;
        }
    }
    return 0;
}

int save_disk_image(const run_settings* settings) {
    // Writing over the input would change it, and a failure half way could lose it.
    if (platform_same_file(settings->save_disk, settings->disk_image)) {
        std::printf(
            "error: --save-disk '%s' is the disk image itself; the input is never "
            "changed\n",
            shown_text(settings->save_disk));
        return 1;
    }
    scoped_volume volume;
    if (fat_volume_open(volume.get(), settings->disk_image, image_header_offset(settings)) < 0) {
        std::printf("error: read disk image '%s'\n", shown_text(settings->disk_image));
        return 1;
    }
    game_files files;
    // The short-circuit keeps the order read, encode, write, and stops at the first step that
    // fails.
    if (read_game_files(volume.get(), settings->disk_image, &files) < 0 ||
        encode_tile_art(settings, &files) < 0 ||
        write_game_files(volume.get(), settings->disk_image, &files) < 0)
        return 1;
    // A name that says another container than the one written misleads whoever opens it next.
    const container_kind written =
        settings->container_given ? settings->container : volume.get()->container.kind;
    container_kind named{};
    // A plain result never warns. For example, writing a d88 to "x.hdm" prints the warning, but
    // the image is still written as d88.
    if (written != container_kind::plain &&
        container_kind_of_extension(settings->save_disk, &named) == 0 &&
        std::strcmp(container_kind_name(named), container_kind_name(written)) != 0) {
        std::printf("warning: '%s' is named as a %s image but is written as %s\n",
                    shown_text(settings->save_disk), container_kind_title(named),
                    container_kind_title(written));
    }
    container_image built{};
    // A null target keeps the input's own container as read; the input path names the image in any
    // messages.
    if (fat_volume_build_image(volume.get(),
                               settings->container_given ? &settings->container : nullptr,
                               settings->disk_image, &built) < 0) {
        std::printf("error: write disk image '%s'\n", shown_text(settings->save_disk));
        return 1;
    }
    const output_bytes image{built.bytes, built.size, nullptr};
    const int result =
        write_output_bytes(settings->save_disk, settings->overwrite, "disk image", &image);
    // Freed whether or not the write succeeded.
    container_image_free(&built);
    if (result < 0)
        return 1;
    if (settings->verbose)
        std::printf("wrote '%s'\n", shown_text(settings->save_disk));
    return 0;
}
