#include "driver/command_line.h"

#include <cstdio>
#include <cstring>

#include "driver/run_sequence.h"

namespace {

constexpr const char* program_name = "vornakest";

enum class option_kind { disk, shape, mask, no_mask, no_shores, no_npcs, time_doors, overwrite, help };

struct option_name {
    const char* name;
    option_kind kind;
};

constexpr option_name option_names[] = {
    {"-d", option_kind::disk},           {"--disk", option_kind::disk},
    {"--game-disk", option_kind::disk},  {"-s", option_kind::shape},
    {"--shape", option_kind::shape},     {"-m", option_kind::mask},
    {"--mask", option_kind::mask},       {"-M", option_kind::no_mask},
    {"--no-mask", option_kind::no_mask}, {"-N", option_kind::no_shores},
    {"--no-shores", option_kind::no_shores}, {"-n", option_kind::no_npcs},
    {"--no-npcs", option_kind::no_npcs}, {"-t", option_kind::time_doors},
    {"--time-doors", option_kind::time_doors}, {"--overwrite", option_kind::overwrite},
    {"-?", option_kind::help},           {"--help", option_kind::help},
};

const option_name* find_option(const char* argument) {
    for (const option_name& option : option_names) {
        if (std::strcmp(option.name, argument) == 0) return &option;
    }
    return nullptr;
}

// The line printed when a value option stands last; null for options without a value.
const char* missing_value_message(option_kind kind) {
    switch (kind) {
        case option_kind::disk: return "error: no disk image filename";
        case option_kind::shape: return "error: no shape bitmap filename";
        case option_kind::mask: return "error: no mask bitmap filename";
        default: return nullptr;
    }
}

void set_defaults(run_settings* settings) {
    *settings = run_settings{};
    settings->disk_image = default_disk_image;
    settings->header_size = default_header_size;
}

}  // namespace

void print_usage() {
    std::printf("usage: %s [options]\n", program_name);
    std::puts("option:");
    std::puts("        -d|--disk|--game-disk DISK-IMG");
    std::puts("                                specify game disk");
    std::printf("                                read '%s' if not specified\n", default_disk_image);
    std::puts("        -s|--shape SHAPES-BMP   read shape data from specified file");
    std::puts("        -m|--mask  MASK-BMP     read mask data from specified file");
    std::puts("        -M|--no-mask            not use mask data");
    std::puts("        -N|--no-shores          draw not shores");
    std::puts("        -n|--no-npcs            draw no NPCs/monsters");
    std::puts("        -t|--time-doors         draw time doors");
    std::puts("           --overwrite          overwrite output files");
    std::puts("        -?|--help               print usage");
    std::putchar('\n');
}

int parse_command_line(int argc, char** argv, run_settings* settings) {
    set_defaults(settings);
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            std::printf("error: illegal parameter '%s'\n", argument);
            return 1;
        }
        const option_name* option = find_option(argument);
        if (option != nullptr && option->kind == option_kind::help) {
            print_usage();
            return 1;
        }
        if (option != nullptr && i + 1 >= argc) {
            if (const char* message = missing_value_message(option->kind)) {
                std::puts(message);
                return 1;
            }
        }
        if (option == nullptr) {
            std::printf("error: unknown option '%s'\n", argument);
            return 1;
        }
        switch (option->kind) {
            case option_kind::disk: settings->disk_image = argv[++i]; break;
            case option_kind::shape:
                settings->shape_bitmap = argv[++i];
                settings->use_bitmap_files = 1;
                break;
            case option_kind::mask:
                settings->mask_bitmap = argv[++i];
                settings->use_bitmap_files = 1;
                break;
            case option_kind::no_mask:
                settings->no_mask = 1;
                settings->mask_bitmap = nullptr;
                break;
            case option_kind::no_shores: settings->no_shores = 1; break;
            case option_kind::no_npcs: settings->no_npcs = 1; break;
            case option_kind::time_doors: settings->time_doors = 1; break;
            case option_kind::overwrite: settings->overwrite = 1; break;
            case option_kind::help: break;  // answered above
        }
    }
    if (settings->no_mask) settings->no_shores = 1;
    return 0;
}

int vornakest_main(int argc, char** argv) {
    run_settings settings;
    const int status = parse_command_line(argc, argv, &settings);
    if (status != 0) return status;
    return run_sequence(&settings);
}
