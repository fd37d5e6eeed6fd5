#include "driver/run_sequence.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "maps/map_output.h"
#include "maps/map_renderer.h"
#include "maps/sheet_export.h"
#include "output/progress.h"
#include "output/row_sink.h"
#include "output/second_thread.h"
#include "platform/malloc_ptr.h"
#include "platform/platform.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// Where the output files go: each name, with the ending of the run's format, after the
// output directory (if any), in one buffer made once for the run.
struct output_paths {
    malloc_ptr<char> buffer;  // the directory and '/' (or nothing), with room for the longest name
    size_t prefix_length;     // bytes of the buffer before the file name
    const char* ending;       // replaces the ".bmp" that every file name ends in
};

// Everything the run allocates; each owner releases its part on every path out of the run.
struct run_buffers {
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    malloc_ptr<map_record> records;   // all 31 maps, loaded before the first is drawn
    image_buffer picture;             // size, bit count and palette of every map; no pixels
    malloc_ptr<uint8_t> band_pixels;  // one band of a map, reused for every band of every map
    map_drawing drawing;              // the map being written
    output_paths paths;
    progress_line progress;  // on standard error, while a map is drawn into its file
};

// Sets up the output paths for the output directory (none: the current directory) and the
// run's format. 0, or -1 after printing why.
int prepare_output_paths(const char* directory, bool png, output_paths* paths) {
    paths->ending = png ? ".png" : ".bmp";
    if (directory == nullptr) {
        directory = "";
    } else if (!platform_is_directory(directory)) {
        std::printf("error: output directory '%s' not found\n", directory);
        return -1;
    }
    size_t longest = std::strlen(shape_sheet_file_name);
    if (std::strlen(mask_sheet_file_name) > longest)
        longest = std::strlen(mask_sheet_file_name);
    for (const map_entry& entry : map_catalogue) {
        if (std::strlen(entry.file_name) > longest)
            longest = std::strlen(entry.file_name);
    }
    const size_t length = std::strlen(directory);
    // A directory written with a trailing '/' gets no second one.
    const bool add_separator = length > 0 && directory[length - 1] != '/';
    paths->buffer.reset(static_cast<char*>(std::malloc(length + 1 + longest + 1)));
    if (paths->buffer == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    std::memcpy(paths->buffer.get(), directory, length);
    if (add_separator)
        paths->buffer.get()[length] = '/';
    paths->prefix_length = length + (add_separator ? 1 : 0);
    return 0;
}

// The path to write a file of this name (ending in ".bmp") to, in the run's format; valid
// until the next call.
const char* output_path(output_paths* paths, const char* name) {
    char* path = paths->buffer.get();
    const size_t length = std::strlen(name);
    constexpr size_t ending_length = 4;
    std::memcpy(path + paths->prefix_length, name, length - ending_length);
    std::memcpy(path + paths->prefix_length + length - ending_length, paths->ending,
                ending_length + 1);
    return path;
}

picture_format format_of(const run_settings* settings) {
    return settings->png ? picture_format::png : picture_format::bmp;
}

// The run's line for the file at path, which write_map_picture or write_map_file returned
// `written` for. 0, or -1 when the file was not written.
int report_output(const run_settings* settings, const char* path, int written) {
    if (written < 0) {
        std::printf(
            settings->png ? "error: write PNG file '%s'\n" : "error: write bitmap file '%s'\n",
            path);
        return -1;
    }
    if (settings->verbose)
        std::printf("wrote '%s'\n", path);
    return 0;
}

// Writes one tile sheet under its file name with the overwrite question. 0, or -1 after the
// run's line for the file.
int write_sheet(const run_settings* settings, output_paths* paths, const char* name,
                const tile_sheet* sheet) {
    image_buffer view;
    if (view_sheet_as_image(sheet, &view) < 0)
        return -1;
    const char* path = output_path(paths, name);
    // The sheets are never scaled: they must render back to the same maps.
    const output_options options{format_of(settings), settings->overwrite, 1};
    return report_output(settings, path, write_map_picture(path, &view, &options));
}

// Writes the shape sheet and, when a mask is in use, the mask sheet. 0 or -1.
int export_sheets(const run_settings* settings, run_buffers* run) {
    if (write_sheet(settings, &run->paths, shape_sheet_file_name, run->shapes.get()) < 0)
        return -1;
    if (run->masks.get()->pixels == nullptr)
        return 0;
    return write_sheet(settings, &run->paths, mask_sheet_file_name, run->masks.get());
}

// 0, or -1 after printing why.
int obtain_sheets(const run_settings* settings, run_buffers* run) {
    if (settings->use_bitmap_files) {
        if (settings->shape_bitmap == nullptr) {
            std::puts("error: shape bitmap is not specified");
            return -1;
        }
        if (read_shape_bitmap(settings->shape_bitmap, run->shapes.get(), sheet_tiles_per_row,
                              sheet_tile_rows) < 0) {
            std::printf("error: read shape bitmap '%s'\n", settings->shape_bitmap);
            return -1;
        }
        if (settings->mask_bitmap != nullptr &&
            read_mask_bitmap(settings->mask_bitmap, run->masks.get(), run->shapes.get()->tile_width,
                             run->shapes.get()->tile_height, sheet_tiles_per_row,
                             sheet_tile_rows) < 0) {
            std::printf("error: read mask bitmap '%s'\n", settings->mask_bitmap);
            return -1;
        }
        return 0;
    }
    tile_sheet* masks = settings->no_mask ? nullptr : run->masks.get();
    if (read_shapes_from_disk(settings->disk_image, settings->header_size, run->shapes.get(),
                              masks) < 0) {
        std::puts("error: read shapes from disk image");
        return -1;
    }
    return 0;
}

// Sizes the maps' picture from the shape sheet (64 x 64 tiles) and allocates one band. 0 or -1.
int size_picture(const run_settings* settings, run_buffers* run) {
    // The byte count must fit the picture's 32-bit size, and the scaled picture the fields
    // of the format; both tested before any map is written.
    image_buffer* picture = &run->picture;
    if (size_tile_picture(run->shapes.get(), map_columns, map_rows, picture) < 0) {
        std::puts("error: shape tiles too large for a map picture");
        return -1;
    }
    const auto scale = static_cast<uint64_t>(settings->scale);
    if (!row_sink_fits(format_of(settings), picture->width * scale, picture->height * scale,
                       picture->bit_count)) {
        std::printf("error: scale %d makes the map pictures too large for %s\n", settings->scale,
                    settings->png ? "PNG" : "BMP");
        return -1;
    }
    const size_t band_bytes =
        map_row_bytes(run->shapes.get()) * static_cast<size_t>(run->shapes.get()->tile_height);
    run->band_pixels.reset(static_cast<uint8_t*>(std::malloc(band_bytes)));
    if (run->band_pixels == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    return 0;
}

// What the second thread needs to make a map as a PNG in memory: its own drawing, band and
// bytes; the sheets, records and picture it only reads.
struct ahead_work {
    const run_settings* settings;
    const run_buffers* run;
    draw_options draw;
    map_drawing drawing;
    malloc_ptr<uint8_t> band_pixels;
    png_memory memory{};
    ~ahead_work() { std::free(memory.bytes); }
};

// The second thread's job: map `row` made as a PNG in memory. 0 or -1, nothing printed.
int make_map_ahead(void* context, int row, const std::atomic<bool>* stop) {
    auto* work = static_cast<ahead_work*>(context);
    const run_buffers* run = work->run;
    prepare_map_drawing(&work->drawing, run->shapes.get(), run->masks.get(), &map_catalogue[row],
                        &run->records.get()[row], &work->draw);
    return draw_map_png_into(&work->memory, &work->drawing, &run->picture, work->band_pixels.get(),
                             work->settings->scale, stop);
}

// The progress of the map being drawn into its file.
struct map_progress {
    progress_line* line;
    int row;
    const char* name;
};

void show_band_progress(void* context, int bands) {
    const auto* map = static_cast<const map_progress*>(context);
    show_progress(map->line, map->row + 1, map_count, map->name, bands * 100 / map_rows,
                  bands == map_rows);
}

// Draws and writes the 31 maps in catalogue order; the first failure ends the run. 0 or -1.
// A PNG run uses the second core: while this thread draws and compresses one map into its
// file, the second thread makes the next one in memory, which this thread then writes into
// its file in turn. Everything the user sees (questions, lines, files) comes from this
// thread in catalogue order; a map the second thread could not make is made here.
int write_maps(const run_settings* settings, run_buffers* run) {
    const draw_options draw{settings->time_doors, settings->no_npcs, settings->no_shores};
    const output_options output{format_of(settings), settings->overwrite, settings->scale};
    ahead_work work{settings, run, draw, {}, nullptr};
    std::optional<second_thread> helper;
    if (settings->png) {
        const size_t band_bytes =
            map_row_bytes(run->shapes.get()) * static_cast<size_t>(run->shapes.get()->tile_height);
        work.band_pixels.reset(static_cast<uint8_t*>(std::malloc(band_bytes)));
        if (work.band_pixels != nullptr)
            helper.emplace(make_map_ahead, &work);
    }
    const bool ahead = helper.has_value() && helper->started();
    int given = -1;  // the map handed to the second thread
    for (int row = 0; row < map_count; ++row) {
        const map_entry* entry = &map_catalogue[row];
        const char* path = output_path(&run->paths, entry->file_name);
        int written = -1;
        if (row == given && helper->take() == 0) {
            written = write_map_bytes(path, &work.memory, &output);
        } else {
            if (ahead && row != given && row + 1 < map_count) {
                given = row + 1;
                helper->give(given);
            }
            prepare_map_drawing(&run->drawing, run->shapes.get(), run->masks.get(), entry,
                                &run->records.get()[row], &draw);
            map_progress map{&run->progress, row, path};
            const band_progress bands{show_band_progress, &map};
            written = write_map_file(path, &run->drawing, &run->picture, run->band_pixels.get(),
                                     &output, &bands);
            clear_progress(&run->progress);
        }
        if (report_output(settings, path, written) < 0)
            return -1;
    }
    return 0;
}

}  // namespace

int run_sequence(const run_settings* settings) {
    run_buffers run{};
    start_progress(&run.progress);
    int status = 1;
    if (prepare_output_paths(settings->output_dir, settings->png, &run.paths) == 0 &&
        obtain_sheets(settings, &run) == 0 &&
        (!settings->export_sheets || export_sheets(settings, &run) == 0) &&
        size_picture(settings, &run) == 0) {
        run.records.reset(static_cast<map_record*>(std::malloc(sizeof(map_record) * map_count)));
        if (run.records == nullptr) {
            std::puts("error: memory exhausted!");
        } else if (read_map_data(settings->disk_image, settings->header_size, map_catalogue,
                                 run.records.get()) < 0) {
            std::printf("error: read image file '%s'\n", settings->disk_image);
        } else if (write_maps(settings, &run) == 0) {
            status = 0;
        }
    }
    return status;
}
