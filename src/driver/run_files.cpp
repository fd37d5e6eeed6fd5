/*
 * Builds every output path of the run in one buffer. prepare_output_paths copies the directory and
 * at most one separator into it once, with room for the longest name any file of the run can have.
 * output_path, picture_path and tiled_map_path then write a name after that prefix, so each
 * returned path is overwritten by the next call. create_output_directory runs only after the
 * inputs are read. report_export and report_output print the run's line for each file.
 */
#include "driver/run_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/map_choice.h"
#include "maps/sheet_export.h"
#include "maps/tiled_export.h"
#include "platform/platform.h"
#include "platform/shown_text.h"

int prepare_output_paths(const char* directory, output_paths* paths) {
    // A missing directory is made later, once the inputs have been read.
    if (directory != nullptr && *directory == '\0') {
        std::puts("error: empty output directory name");
        return -1;
    }
    if (directory != nullptr && platform_path_exists(directory) &&
        !platform_is_directory(directory)) {
        std::printf("error: output directory '%s' is not a folder\n", shown_text(directory));
        return -1;
    }
    // The room after the prefix must fit every name the run can write: the fixed sheet and tileset
    // names, each map's picture file name, and each map's stem joined with the Tiled extension.
    size_t longest = 0;
    for (const char* name : {shape_sheet_file_name, mask_sheet_file_name, tiled_tiles_picture,
                             tiled_tiles_tileset, tiled_overlays_picture, tiled_overlays_tileset}) {
        if (std::strlen(name) > longest)
            longest = std::strlen(name);
    }
    for (const map_entry& entry : map_catalogue) {
        if (std::strlen(entry.file_name) > longest)
            longest = std::strlen(entry.file_name);
        const size_t tiled_name = map_file_stem(&entry).size() + std::strlen(tiled_map_extension);
        if (tiled_name > longest)
            longest = tiled_name;
    }
    const size_t length = directory != nullptr ? std::strlen(directory) : 0;
    // A directory written with a trailing separator gets no second one.
    const bool add_separator = length > 0 && !platform_is_path_separator(directory[length - 1]);
    // Directory bytes, one optional separator, the longest name and its terminating zero.
    paths->buffer.reset(static_cast<char*>(std::malloc(length + 1 + longest + 1)));
    if (paths->buffer == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    if (length > 0)
        std::memcpy(paths->buffer.get(), directory, length);
    if (add_separator)
        paths->buffer.get()[length] = '/';
    // Every later call writes its name from this offset, leaving the directory part in place.
    paths->prefix_length = length + (add_separator ? 1 : 0);
    return 0;
}

int create_output_directory(const char* directory) {
    // A null directory means the current one, and an existing folder needs nothing, so both
    // succeed without a call.
    if (directory == nullptr || platform_is_directory(directory))
        return 0;
    if (platform_create_directories(directory) < 0) {
        std::printf("error: can't create output directory '%s'\n", shown_text(directory));
        return -1;
    }
    return 0;
}

const char* output_path(output_paths* paths, const char* name) {
    std::strcpy(paths->buffer.get() + paths->prefix_length, name);
    return paths->buffer.get();
}

const char* picture_path(output_paths* paths, const char* name, bool png) {
    char* name_in_path = paths->buffer.get() + paths->prefix_length;
    std::strcpy(name_in_path, name);
    // The name is taken to end in a four-byte ending such as ".bmp". Its last four bytes are
    // replaced, so "u2.Legends.bmp" becomes "u2.Legends.png" at the same length and stays within
    // the reserved room.
    constexpr size_t ending_length = 4;
    if (png)
        std::memcpy(name_in_path + std::strlen(name) - ending_length, ".png", ending_length);
    return paths->buffer.get();
}

const char* tiled_map_path(output_paths* paths, const map_entry* entry) {
    const std::string_view stem = map_file_stem(entry);
    char* name = paths->buffer.get() + paths->prefix_length;
    // The stem is a view with no terminating zero, so it is copied by length; strcpy then appends
    // the extension and the zero.
    std::memcpy(name, stem.data(), stem.size());
    std::strcpy(name + stem.size(), tiled_map_extension);
    return paths->buffer.get();
}

int report_export(const run_settings* settings, const char* path, int result) {
    // A negative result from the Tiled writer is a failure, and it ends the run's exports with -1.
    if (result < 0) {
        std::printf("error: write Tiled file '%s'\n", shown_text(path));
        return -1;
    }
    if (settings->verbose)
        std::printf("wrote '%s'\n", shown_text(path));
    return 0;
}

picture_format format_of(const run_settings* settings) {
    return settings->png ? picture_format::png : picture_format::bmp;
}

int report_output(const run_settings* settings, const char* path, int written) {
    if (written < 0) {
        std::printf(
            settings->png ? "error: write PNG file '%s'\n" : "error: write bitmap file '%s'\n",
            shown_text(path));
        return -1;
    }
    if (settings->verbose)
        std::printf("wrote '%s'\n", shown_text(path));
    return 0;
}
