#include "driver/command_line.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/decimal_text.h"
#include "driver/disk_listing.h"
#include "driver/disk_save.h"
#include "driver/map_choice.h"
#include "driver/run_sequence.h"
#include "output/row_sink.h"
#include "platform/shown_text.h"
#include "png/png_file.h"
#include "tiled/tiled_files.h"

namespace {

constexpr const char* program_name = "vornakest";
// The usage text is also "/?" on Windows, as with the system's own commands.
#ifdef _WIN32
constexpr const char* windows_help = "/?";
#else
constexpr const char* windows_help = nullptr;
#endif

enum class option_kind {
    disk,
    shape,
    mask,
    no_mask,
    no_shores,
    no_npcs,
    time_doors,
    overwrite,
    help,
    output_dir,
    export_sheets,
    export_tiled,
    map,
    no_maps,
    header_size,
    list,
    verbose,
    version,
    png,
    scale,
    save_disk,
    container,
    import_tiled,
};

// One row per option: its spellings, what it does, and, when it takes a value (the next
// argument), the line printed when that value is missing. A new option is one row here and
// its effect in parse_command_line.
struct option_row {
    const char* names[4];  // unused places are null
    option_kind kind;
    const char* missing_value;  // null: the option takes no value
};

constexpr option_row option_table[] = {
    {{"-d", "--disk", "--game-disk"}, option_kind::disk, "error: no disk image filename"},
    {{"-s", "--shape"}, option_kind::shape, "error: no shape bitmap filename"},
    {{"-m", "--mask"}, option_kind::mask, "error: no mask bitmap filename"},
    {{"-M", "--no-mask"}, option_kind::no_mask, nullptr},
    {{"-N", "--no-shores"}, option_kind::no_shores, nullptr},
    {{"-n", "--no-npcs"}, option_kind::no_npcs, nullptr},
    {{"-t", "--time-doors"}, option_kind::time_doors, nullptr},
    {{"--overwrite"}, option_kind::overwrite, nullptr},
    {{"-?", "-h", "--help", windows_help}, option_kind::help, nullptr},
    // Long options only, documented in the README and the manual page; the usage text
    // lists the options above.
    {{"--output-dir"}, option_kind::output_dir, "error: no output directory name"},
    {{"--export-sheets"}, option_kind::export_sheets, nullptr},
    {{"--export-tiled"}, option_kind::export_tiled, nullptr},
    {{"--map"}, option_kind::map, "error: no map row or name"},
    {{"--no-maps"}, option_kind::no_maps, nullptr},
    {{"--header-size"}, option_kind::header_size, "error: no header size"},
    {{"--list"}, option_kind::list, nullptr},
    {{"--verbose"}, option_kind::verbose, nullptr},
    {{"--version"}, option_kind::version, nullptr},
    {{"--png"}, option_kind::png, nullptr},
    {{"--scale"}, option_kind::scale, "error: no scale"},
    {{"--save-disk"}, option_kind::save_disk, "error: no disk image filename to save"},
    {{"--container"}, option_kind::container, "error: no container name"},
    {{"--import-tiled"}, option_kind::import_tiled, "error: no folder of Tiled maps to import"},
};

// False for the options of picture and export runs: a --save-disk run writes the new image and
// nothing else (the pictures of -s and -m go into the tile files). -M would drop the
// see-through bits the tile files keep.
bool goes_with_save_disk(option_kind kind) {
    switch (kind) {
        case option_kind::export_sheets:
        case option_kind::export_tiled:
        case option_kind::png:
        case option_kind::scale:
        case option_kind::no_maps:
        case option_kind::list:
        case option_kind::no_mask:
            return false;
        default:
            return true;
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

void set_defaults(run_settings* settings) {
    *settings = run_settings{};
    settings->disk_image = default_disk_image;
    settings->header_size = default_header_size;
    settings->scale = 1;
}

// The scale of --scale, 1 to largest_scale; each kind of mistake gets its own line. 0, or
// -1 after the line.
int parse_scale(const char* text, int* scale) {
    if (*text == '\0') {
        std::puts("error: empty scale");
        return -1;
    }
    decimal_text number;
    if (!read_decimal(text, largest_scale, &number)) {
        std::printf("error: illegal scale '%s'\n", shown_text(text));
        return -1;
    }
    if (number.negative && (number.too_large || number.value != 0)) {
        std::printf("error: scale '%s' is negative; the smallest is 1\n", shown_text(text));
        return -1;
    }
    if (number.too_large) {
        std::printf("error: scale '%s' is too large; the largest is %d\n", shown_text(text),
                    largest_scale);
        return -1;
    }
    if (number.value == 0) {
        std::printf("error: scale '%s' is too small; the smallest is 1\n", shown_text(text));
        return -1;
    }
    *scale = static_cast<int>(number.value);
    return 0;
}

// What an option did: the parse goes on, stops with the settings made so far, or stops
// refused after the option's line.
enum class option_result { next, stop, refused };

// The effect of one option (and its value, for an option that takes one) on the settings.
option_result apply_option(const option_row* option, const char* value, run_settings* settings) {
    switch (option->kind) {
        case option_kind::disk:
            settings->disk_image = value;
            break;
        case option_kind::shape:
            settings->shape_bitmap = value;
            settings->use_bitmap_files = true;
            break;
        case option_kind::mask:
            settings->mask_bitmap = value;
            settings->use_bitmap_files = true;
            break;
        case option_kind::no_mask:
            settings->no_mask = true;
            settings->mask_bitmap = nullptr;
            break;
        case option_kind::no_shores:
            settings->no_shores = true;
            break;
        case option_kind::no_npcs:
            settings->no_npcs = true;
            break;
        case option_kind::time_doors:
            settings->time_doors = true;
            break;
        case option_kind::overwrite:
            settings->overwrite = true;
            break;
        case option_kind::help:
            break;  // answered by parse_command_line
        case option_kind::output_dir:
            settings->output_dir = value;
            break;
        case option_kind::export_sheets:
            settings->export_sheets = true;
            break;
        case option_kind::export_tiled:
            settings->export_tiled = true;
            break;
        case option_kind::map: {
            // Resolved now, so that a wrong name is refused before anything is read.
            const int row = find_map_row(value);
            if (row < 0)
                return option_result::refused;
            settings->chosen_maps |= uint32_t{1} << row;
            break;
        }
        case option_kind::no_maps:
            settings->no_maps = true;
            break;
        case option_kind::header_size: {
            decimal_text number;
            if (!read_decimal(value, max_header_size, &number) || number.negative ||
                number.too_large) {
                std::printf("error: illegal header size '%s'\n", shown_text(value));
                return option_result::refused;
            }
            settings->header_size = number.value;
            settings->header_size_given = true;
            break;
        }
        case option_kind::list:
            settings->list_only = true;
            break;
        case option_kind::verbose:
            settings->verbose = true;
            break;
        case option_kind::version:
            // Answered at once, like "--help": later arguments are not examined.
            settings->show_version = true;
            return option_result::stop;
        case option_kind::png:
            settings->png = true;
            break;
        case option_kind::scale:
            if (parse_scale(value, &settings->scale) < 0)
                return option_result::refused;
            break;
        case option_kind::save_disk:
            settings->save_disk = value;
            break;
        case option_kind::container:
            if (container_kind_parse(value, &settings->container) < 0) {
                std::printf(
                    "error: unknown container '%s' (fdi, hdm, d88, nfd, fdd, dcp, dip or "
                    "dim)\n",
                    shown_text(value));
                return option_result::refused;
            }
            settings->container_given = true;
            break;
        case option_kind::import_tiled:
            settings->import_tiled = value;
            break;
    }
    return option_result::next;
}

// The checks of the options taken together, once every argument is read; not_with_save_disk
// is the first option given that --save-disk refuses, or null. 0, or 1 after the line that
// says why.
int check_option_choices(run_settings* settings, const char* not_with_save_disk) {
    if (settings->container_given && settings->save_disk == nullptr) {
        std::puts("error: --container names the container --save-disk writes; give --save-disk");
        return 1;
    }
    if (settings->save_disk != nullptr && not_with_save_disk != nullptr) {
        std::printf("error: --save-disk writes the disk image alone; %s cannot go with it\n",
                    not_with_save_disk);
        return 1;
    }
    if (settings->import_tiled != nullptr &&
        (settings->save_disk == nullptr || require_xml_support("--import-tiled") < 0)) {
        if (settings->save_disk == nullptr)
            std::puts("error: --import-tiled needs --save-disk PATH: the maps go into a new image");
        return 1;
    }
    if (settings->no_mask)
        settings->no_shores = true;
    if (settings->no_maps && !settings->export_sheets && !settings->export_tiled) {
        std::puts("error: --no-maps writes nothing without --export-sheets or --export-tiled");
        return 1;
    }
    // A build without libxml2 (or libpng, for the tilesets) refuses the export at once, and
    // one without libpng refuses --png.
    if (settings->export_tiled &&
        (require_xml_support("--export-tiled") < 0 || require_png_support() < 0))
        return 1;
    if (settings->png && require_png_support() < 0)
        return 1;
    return 0;
}

// The second line of --version: the optional libraries this build has, so that a user can tell
// what a download can do. The Tiled files need both (the tilesets are PNG pictures).
void print_features() {
    const char* const png = png_library_versions();
    const char* const xml = xml_library_version();
    const char* const missing = "not in this build";
    std::printf("PNG: %s; Tiled: %s\n", png != nullptr ? png : missing,
                png != nullptr && xml != nullptr ? xml : missing);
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
    const char* not_with_save_disk = nullptr;  // the first option given that --save-disk refuses
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const option_row* option = find_option(argument);
        if (option == nullptr && argument[0] != '-') {
            std::printf("error: illegal parameter '%s'\n", shown_text(argument));
            return 1;
        }
        if (option == nullptr) {
            std::printf("error: unknown option '%s'\n", shown_text(argument));
            return 1;
        }
        if (option->kind == option_kind::help) {
            print_usage();
            return 1;
        }
        const char* value = nullptr;
        if (option->missing_value != nullptr) {
            if (i + 1 >= argc) {
                std::puts(option->missing_value);
                return 1;
            }
            value = argv[++i];
        }
        if (not_with_save_disk == nullptr && !goes_with_save_disk(option->kind))
            not_with_save_disk = argument;
        switch (apply_option(option, value, settings)) {
            case option_result::next:
                break;
            case option_result::stop:
                return 0;
            case option_result::refused:
                return 1;
        }
    }
    return check_option_choices(settings, not_with_save_disk);
}

int vornakest_main(int argc, char** argv) {
    run_settings settings;
    const int status = parse_command_line(argc, argv, &settings);
    if (status != 0)
        return status;
    if (settings.show_version) {
        std::printf("%s %s\n", program_name, VORNAKEST_VERSION);
        print_features();
        return 0;
    }
    if (settings.list_only)
        return list_disk_image(&settings);
    if (settings.save_disk != nullptr)
        return save_disk_image(&settings);
    return run_sequence(&settings);
}
