// Writes the built-in demo disk image: synthetic tile art and maps for all the game's map
// files, so that the renderer can be tried without the game.
#include <cstdio>
#include <cstring>
#include <vector>

#include "demo_content.h"
#include "disk/disk_container.h"
#include "fat12_builder.h"
#include "platform/platform.h"

namespace {

enum class option_kind {
    overwrite,
    geometry,
    container,
    shuffle,
    help,
};

// One row per option: its spellings, its line in the usage text and, when it takes a value
// (the next argument), that value's name. A new option is one row here and its effect in
// parse_arguments.
struct option_row {
    const char* names[2];  // an unused place is null
    option_kind kind;
    const char* value_name;  // null: the option takes no value
    const char* help;
};

constexpr option_row option_table[] = {
    {{"--overwrite"}, option_kind::overwrite, nullptr, "replace OUTPUT-PATH when it exists"},
    {{"--geometry"}, option_kind::geometry, "GEOMETRY", "2hd (default), 2dd9 or 2dd8"},
    {{"--container"},
     option_kind::container,
     "NAME",
     "fdi (default), hdm, d88, nfd, fdd, dcp, dip or dim"},
    {{"--shuffle"},
     option_kind::shuffle,
     nullptr,
     "store each track's sectors out of order (d88, nfd, fdd)"},
    {{"-h", "--help"}, option_kind::help, nullptr, "print this usage text"},
};

// The disks the demo can be written on, with the FAT12 layout of each.
struct demo_geometry {
    const char* name;
    fat12_layout layout;
    int32_t cylinders, sectors_per_track, bytes_per_sector;
};
constexpr demo_geometry geometries[] = {
    {"2hd", fat12_layout::sectors_1232, 77, 8, 1024},
    {"2dd9", fat12_layout::sectors_1440, 80, 9, 512},
    {"2dd8", fat12_layout::sectors_1280, 80, 8, 512},
};

struct tool_settings {
    const char* path;  // the image to write, borrowed from the argument vector
    bool overwrite;
    const demo_geometry* geometry;
    container_kind container;
    bool shuffle;
};

void print_usage() {
    std::puts("usage: make_demo_disk [options] OUTPUT-PATH");
    std::puts("writes the demo disk image (synthetic tiles and maps) to OUTPUT-PATH");
    for (const option_row& option : option_table) {
        char spelling[64] = "";
        for (const char* name : option.names) {
            if (name == nullptr)
                continue;
            if (spelling[0] != '\0')
                std::strcat(spelling, "|");
            std::strcat(spelling, name);
        }
        if (option.value_name != nullptr) {
            std::strcat(spelling, " ");
            std::strcat(spelling, option.value_name);
        }
        std::printf("        %-24s%s\n", spelling, option.help);
    }
}

const option_row* find_option(const char* argument) {
    for (const option_row& option : option_table) {
        for (const char* name : option.names) {
            if (name != nullptr && std::strcmp(name, argument) == 0)
                return &option;
        }
    }
    return nullptr;
}

// 0 when the arguments name one output path; otherwise prints the usage text and why (or the
// usage text alone for --help) and returns 1, the exit status.
int parse_arguments(int argc, char** argv, tool_settings* settings) {
    *settings = tool_settings{};
    settings->geometry = &geometries[0];
    settings->container = container_kind::fdi;
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            settings->path = argument;
            ++paths;
            continue;
        }
        const option_row* option = find_option(argument);
        if (option == nullptr) {
            print_usage();
            std::printf("error: unknown option '%s'\n", argument);
            return 1;
        }
        const char* value = nullptr;  // for the options that take one
        if (option->value_name != nullptr) {
            if (i + 1 >= argc) {
                print_usage();
                std::printf("error: no %s after '%s'\n", option->value_name, argument);
                return 1;
            }
            value = argv[++i];
        }
        switch (option->kind) {
            case option_kind::overwrite:
                settings->overwrite = true;
                break;
            case option_kind::geometry: {
                settings->geometry = nullptr;
                for (const demo_geometry& geometry : geometries) {
                    if (std::strcmp(geometry.name, value) == 0)
                        settings->geometry = &geometry;
                }
                if (settings->geometry == nullptr) {
                    print_usage();
                    std::printf("error: unknown geometry '%s'\n", value);
                    return 1;
                }
                break;
            }
            case option_kind::container:
                if (container_kind_parse(value, &settings->container) < 0) {
                    print_usage();
                    std::printf("error: unknown container '%s'\n", value);
                    return 1;
                }
                break;
            case option_kind::shuffle:
                settings->shuffle = true;
                break;
            case option_kind::help:
                print_usage();
                return 1;
        }
    }
    // Only containers that give each sector its ID can store a track out of order.
    if (settings->shuffle && settings->container != container_kind::d88 &&
        settings->container != container_kind::nfd0 && settings->container != container_kind::fdd) {
        print_usage();
        std::printf(
            "error: --shuffle needs a container with sector IDs (d88, nfd or fdd), not "
            "%s\n",
            container_kind_name(settings->container));
        return 1;
    }
    if (paths != 1 || settings->path[0] == '\0') {
        print_usage();
        std::puts("error: give exactly one output path");
        return 1;
    }
    return 0;
}

int make_demo_disk(int argc, char** argv) {
    tool_settings settings;
    if (const int status = parse_arguments(argc, argv, &settings); status != 0)
        return status;
    const char* path = settings.path;
    // Devices such as /dev/full are written to; only a file would be replaced.
    if (!settings.overwrite && platform_is_regular_file(path)) {
        std::printf("error: '%s' already exists; give --overwrite to replace it\n", path);
        return 1;
    }
    const demo_geometry& geometry = *settings.geometry;
    const std::vector<uint8_t> disk =
        build_fat12_image(geometry.layout, make_demo_files(), /*header_size=*/0);
    const container_write_options options{settings.shuffle, 1};
    container_image built{};
    if (disk_container_write_new(settings.container, geometry.cylinders, 2,
                                 geometry.sectors_per_track, geometry.bytes_per_sector, disk.data(),
                                 &options, &built) < 0) {
        std::printf("error: can't write the demo disk as %s\n",
                    container_kind_name(settings.container));
        return 1;
    }
    const std::vector<uint8_t> image(built.bytes, built.bytes + built.size);
    container_image_free(&built);
    FILE* file = platform_fopen(path, "wb");
    if (file == nullptr) {
        std::printf("error: can't create '%s'\n", path);
        return 1;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (std::fclose(file) != 0 || !written) {
        std::printf("error: can't write '%s'\n", path);
        return 1;
    }
    std::printf("wrote demo disk image '%s' (%zu bytes)\n", path, image.size());
    return 0;
}

}  // namespace

// On Windows the path arrives as UTF-16 and is kept in UTF-8, as vornakest's are.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return platform_utf8_main(argc, argv, make_demo_disk);
}
#else
int main(int argc, char** argv) {
    return make_demo_disk(argc, argv);
}
#endif
