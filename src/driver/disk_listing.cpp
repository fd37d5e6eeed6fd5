#include "driver/disk_listing.h"

#include <cstdio>

#include "disk/fat_boot_sector.h"
#include "disk/fat_listing.h"
#include "disk/scoped_volume.h"
#include "driver/map_choice.h"
#include "maps/map_catalogue.h"
#include "platform/shown_text.h"

int list_disk_image(const run_settings* settings) {
    // The image is opened first, so that a failure prints its lines and nothing else.
    scoped_volume volume;
    if (fat_volume_open(volume.get(), settings->disk_image, image_header_offset(settings)) < 0) {
        std::printf("error: read disk image '%s'\n", shown_text(settings->disk_image));
        return 1;
    }
    // Listing garbage as files would report success for what is no file system at all.
    if (!volume.get()->fat12_marked) {
        std::printf(
            "error: no FAT12 volume in '%s' (no valid boot sector, no media byte and "
            "0xFF 0xFF at the start of the first FAT)\n",
            settings->disk_image);
        return 1;
    }
    fat_volume_print_layout(volume.get());
    std::puts("maps:");
    std::puts("row  file                              title");
    for (int row = 0; row < map_count; ++row) {
        // The names the run writes: with --png, the same names ending in ".png".
        const std::string_view stem = map_file_stem(&map_catalogue[row]);
        char name[64];
        std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(stem.size()), stem.data(),
                      settings->png ? ".png" : ".bmp");
        std::printf("%3d  %-32s  %s\n", row, name, map_catalogue[row].title);
    }
    std::putchar('\n');
    std::printf("root directory of '%s':\n", shown_text(settings->disk_image));
    fat_volume_list_root(volume.get());
    return 0;
}
