// Where the run's files go (the output directory joined with each file's name) and the run's
// line about each file written.
#pragma once

#include <cstddef>

#include "driver/run_settings.h"
#include "maps/map_catalogue.h"
#include "output/row_sink.h"
#include "platform/malloc_ptr.h"

// Where the output files go: the output directory (none: the current one) joined with each
// name in one buffer made once for the run.
struct output_paths {
    malloc_ptr<char> buffer;  // the directory and '/' (or nothing), with room for the longest name
    size_t prefix_length;     // bytes of the buffer before the file name
};

// Sets up the output paths for the output directory (none: the current directory).
// 0, or -1 after printing why.
int prepare_output_paths(const char* directory, output_paths* paths);

// Makes the output directory and its missing parents, if it is not there. Comes after every
// input has been read and checked, so that a run that fails leaves no new folder. 0 or -1.
int create_output_directory(const char* directory);

// The path to write a file of this name to; valid until the next call.
const char* output_path(output_paths* paths, const char* name);

// The path of a picture, whose name ends in ".bmp", in the run's format: with --png the
// ending becomes ".png" (of the same length). Valid until the next call.
const char* picture_path(output_paths* paths, const char* name, bool png);

// The path of a map's Tiled file: its picture's name with the .tmx extension.
const char* tiled_map_path(output_paths* paths, const map_entry* entry);

picture_format format_of(const run_settings* settings);

// The run's line after an exported Tiled file: its failure, or with --verbose that it was
// written. 0, or -1 when it failed.
int report_export(const run_settings* settings, const char* path, int result);

// The run's line for the picture at path, which write_sheet_picture or write_map_file
// returned `written` for. 0, or -1 when the file was not written.
int report_output(const run_settings* settings, const char* path, int written);
