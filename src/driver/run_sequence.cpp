#include "driver/run_sequence.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "disk/scoped_volume.h"
#include "driver/run_files.h"
#include "maps/image_buffer.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "maps/map_output.h"
#include "maps/map_renderer.h"
#include "maps/sheet_export.h"
#include "maps/tiled_export.h"
#include "output/progress.h"
#include "output/row_sink.h"
#include "output/second_thread.h"
#include "platform/malloc_ptr.h"
#include "platform/shown_text.h"
#include "png/png_file.h"
#include "tiles/bitmap_tiles.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// Everything the run allocates; each owner releases its part on every path out of the run.
struct run_buffers {
    scoped_volume disk;  // the image, read once at its first use: every part sees the same
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    malloc_ptr<map_record> records;    // all 31 maps, loaded before the first is drawn
    malloc_ptr<tiled_map_work> tiled;  // one map's Tiled record, reused for every map
    image_buffer picture;              // size, bit count and palette of every map; no pixels
    malloc_ptr<uint8_t> band_pixels;   // one band of a map, reused for every band of every map
    packed_tiles packed;               // the tiles packed as 4-bit files store them, or none
    map_drawing drawing;               // the map being written
    output_paths paths;
    progress_line progress;  // on standard error, while a map is drawn into its file
};

// Writes the opaque tileset and, when a mask is in use, the see-through one: picture and
// .tsx each. 0 or -1.
int export_tilesets(const run_settings* settings, run_buffers* run) {
    const tile_sheet* shapes = run->shapes.get();
    const tile_sheet* masks = run->masks.get()->pixels != nullptr ? run->masks.get() : nullptr;
    const char* path = output_path(&run->paths, tiled_tiles_picture);
    if (report_export(settings, path,
                      write_tileset_picture(path, shapes, nullptr, settings->overwrite)) < 0)
        return -1;
    path = output_path(&run->paths, tiled_tiles_tileset);
    if (report_export(settings, path,
                      write_tileset_file(path, shapes, false, settings->overwrite)) < 0)
        return -1;
    if (masks == nullptr)
        return 0;
    path = output_path(&run->paths, tiled_overlays_picture);
    if (report_export(settings, path,
                      write_tileset_picture(path, shapes, masks, settings->overwrite)) < 0)
        return -1;
    path = output_path(&run->paths, tiled_overlays_tileset);
    return report_export(settings, path,
                         write_tileset_file(path, shapes, true, settings->overwrite));
}

// Writes one tile sheet under its file name with the overwrite question. 0, or -1 after the
// run's line for the file.
int write_sheet(const run_settings* settings, output_paths* paths, const char* name,
                const tile_sheet* sheet) {
    image_buffer view;
    if (view_sheet_as_image(sheet, &view) < 0)
        return -1;
    const char* path = picture_path(paths, name, settings->png);
    // The sheets are never scaled: they must render back to the same maps.
    const output_options options{format_of(settings), settings->overwrite, 1};
    return report_output(settings, path, write_sheet_picture(path, &view, &options));
}

// Writes the shape sheet and, when a mask is in use, the mask sheet. 0 or -1.
int export_sheets(const run_settings* settings, run_buffers* run) {
    if (write_sheet(settings, &run->paths, shape_sheet_file_name, run->shapes.get()) < 0)
        return -1;
    if (run->masks.get()->pixels == nullptr)
        return 0;
    return write_sheet(settings, &run->paths, mask_sheet_file_name, run->masks.get());
}

// Reads and opens the disk image at the run's first use of it; later uses get the same bytes,
// even when the file has been changed or replaced since. 0, or -1 after printing why.
int open_disk_image(const run_settings* settings, run_buffers* run) {
    if (run->disk.get()->image != nullptr)
        return 0;
    if (fat_volume_open(run->disk.get(), settings->disk_image, image_header_offset(settings)) < 0) {
        std::printf("error: read disk image '%s'\n", shown_text(settings->disk_image));
        return -1;
    }
    return 0;
}

// 0, or -1 after printing why.
int obtain_sheets(const run_settings* settings, run_buffers* run) {
    if (settings->use_bitmap_files)
        return read_sheet_pictures(settings, run->shapes.get(), run->masks.get());
    tile_sheet* masks = settings->no_mask ? nullptr : run->masks.get();
    if (open_disk_image(settings, run) < 0 ||
        read_shapes_from_volume(run->disk.get(), settings->disk_image, run->shapes.get(), masks) <
            0) {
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
    run->band_pixels.reset(static_cast<uint8_t*>(std::malloc(map_band_bytes(run->shapes.get()))));
    if (run->band_pixels == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    return 0;
}

// The sheets' own pictures fit the formats they are written in: the run's with
// --export-sheets, PNG for the tilesets of --export-tiled (the mask sheet has the shapes'
// size). 0, or -1 after printing why.
int check_sheet_pictures(const run_settings* settings, const run_buffers* run) {
    if (!settings->export_sheets && !settings->export_tiled)
        return 0;
    image_buffer view;
    if (view_sheet_as_image(run->shapes.get(), &view) < 0)
        return -1;
    if (settings->export_sheets &&
        !row_sink_fits(format_of(settings), view.width, view.height, view.bit_count)) {
        std::printf("error: tile sheet too large for %s\n", settings->png ? "PNG" : "BMP");
        return -1;
    }
    if (settings->export_tiled &&
        !row_sink_fits(picture_format::png, view.width, view.height, view.bit_count)) {
        std::puts("error: tile sheet too large for PNG");
        return -1;
    }
    return 0;
}

// The maps the run draws and exports: those chosen with --map, or all.
bool map_chosen(const run_settings* settings, int row) {
    return settings->chosen_maps == 0 || (settings->chosen_maps >> row & 1) != 0;
}

// Loads all 31 maps' records. 0, or -1 after printing why.
int load_records(const run_settings* settings, run_buffers* run) {
    run->records.reset(static_cast<map_record*>(std::malloc(sizeof(map_record) * map_count)));
    if (run->records == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    if (open_disk_image(settings, run) < 0 ||
        read_map_data_from_volume(run->disk.get(), settings->disk_image, map_catalogue,
                                  run->records.get()) < 0) {
        std::printf("error: read image file '%s'\n", shown_text(settings->disk_image));
        return -1;
    }
    // The maps are the image's last use: its memory goes before they are drawn.
    fat_volume_free(run->disk.get(), 0);
    return 0;
}

// Writes the Tiled map file of every chosen map. 0 or -1.
int export_tiled_maps(const run_settings* settings, run_buffers* run, const draw_options* options) {
    run->tiled.reset(static_cast<tiled_map_work*>(std::malloc(sizeof(tiled_map_work))));
    if (run->tiled == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    const bool see_through = run->masks.get()->pixels != nullptr;
    for (int row = 0; row < map_count; ++row) {
        if (!map_chosen(settings, row))
            continue;
        const char* path = tiled_map_path(&run->paths, &map_catalogue[row]);
        if (report_export(
                settings, path,
                write_map_tiled(path, row, &run->records.get()[row], run->shapes.get(), see_through,
                                options, settings->overwrite, run->tiled.get())) < 0)
            return -1;
    }
    return 0;
}

// Maps of 4-bit tiles are drawn from the tiles packed as the files store them (without them,
// for other sheets, scaled maps or lack of memory, each band is packed as it is written).
// True when the tiles were packed.
bool pack_tiles_for_maps(const run_settings* settings, run_buffers* run) {
    return settings->scale == 1 &&
           pack_map_tiles(&run->packed, run->shapes.get(), run->masks.get());
}

// From packed tiles the maps need only the sheets' sizes and palette, and the maps are the
// last to read the sheets (the Tiled files are written): their pixels go, so that the packed
// copy costs no memory.
void release_sheet_pixels(run_buffers* run) {
    for (tile_sheet* sheet : {run->shapes.get(), run->masks.get()}) {
        std::free(sheet->pixels);
        sheet->pixels = nullptr;
    }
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
                        &run->records.get()[row], &work->draw, &run->packed);
    return draw_map_png_into(&work->memory, &work->drawing, &run->picture, work->band_pixels.get(),
                             work->settings->scale, stop);
}

// The progress of the map being drawn into its file: the n-th of the count the run writes.
struct map_progress {
    progress_line* line;
    int number;
    int count;
    const char* name;
};

void show_band_progress(void* context, int bands) {
    const auto* map = static_cast<const map_progress*>(context);
    show_progress(map->line, map->number, map->count, map->name, bands * 100 / map_rows,
                  bands == map_rows);
}

// The first chosen map after row (-1: the first of all), or map_count when none is left.
int next_chosen_map(const run_settings* settings, int row) {
    int next = row + 1;
    while (next < map_count && !map_chosen(settings, next)) ++next;
    return next;
}

// Draws and writes every chosen map in catalogue order; the first failure ends the run.
// 0 or -1. A PNG run uses the second core: while this thread draws and compresses one map
// into its file, the second thread makes the next one in memory, which this thread then
// writes into its file in turn. Everything the user sees (questions, lines, files) comes
// from this thread in catalogue order; a map the second thread could not make is made here.
int write_maps(const run_settings* settings, run_buffers* run, const draw_options* draw) {
    const output_options output{format_of(settings), settings->overwrite, settings->scale};
    ahead_work work{settings, run, *draw, {}, nullptr};
    std::optional<second_thread> helper;
    if (settings->png) {
        work.band_pixels.reset(
            static_cast<uint8_t*>(std::malloc(map_band_bytes(run->shapes.get()))));
        if (work.band_pixels != nullptr)
            helper.emplace(make_map_ahead, &work);
    }
    const bool ahead = helper.has_value() && helper->started();
    const int count = settings->chosen_maps == 0 ? map_count : std::popcount(settings->chosen_maps);
    int given = -1;  // the map handed to the second thread
    int number = 0;
    for (int row = next_chosen_map(settings, -1); row < map_count;
         row = next_chosen_map(settings, row)) {
        ++number;
        const map_entry* entry = &map_catalogue[row];
        const char* path = picture_path(&run->paths, entry->file_name, settings->png);
        int written = -1;
        if (row == given && helper->take() == 0) {
            written = write_map_bytes(path, &work.memory, &output);
        } else {
            const int next = next_chosen_map(settings, row);
            if (ahead && row != given && next < map_count) {
                given = next;
                helper->give(given);
            }
            prepare_map_drawing(&run->drawing, run->shapes.get(), run->masks.get(), entry,
                                &run->records.get()[row], draw, &run->packed);
            map_progress map{&run->progress, number, count, path};
            const band_progress bands{show_band_progress, &map};
            written = write_map_file(path, &run->drawing, &run->picture, run->band_pixels.get(),
                                     &output, &bands);
            clear_progress(&run->progress);
        }
        if (report_output(settings, path, written) < 0)
            return -1;
    }
    show_progress_summary(&run->progress, count, settings->output_dir);
    return 0;
}

}  // namespace

int read_sheet_pictures(const run_settings* settings, tile_sheet* shapes, tile_sheet* masks) {
    if (settings->shape_bitmap == nullptr) {
        std::puts("error: shape bitmap is not specified");
        return -1;
    }
    // A build without libpng refuses PNG pictures with its one line, before any reading.
    const bool png_given = file_is_png(settings->shape_bitmap) ||
                           (settings->mask_bitmap != nullptr && file_is_png(settings->mask_bitmap));
    if (png_given && require_png_support() < 0)
        return -1;
    // Without a mask picture (and without "-M") a shape picture's transparency is the mask.
    tile_sheet* shape_masks =
        settings->mask_bitmap == nullptr && !settings->no_mask ? masks : nullptr;
    // Tiles too large for a map are refused before the picture's pixels are read.
    const tile_picture_limit map_tiles{map_columns, map_rows};
    if (read_shape_bitmap(settings->shape_bitmap, shapes, sheet_tiles_per_row, sheet_tile_rows,
                          shape_masks, &map_tiles) < 0) {
        std::printf("error: read shape bitmap '%s'\n", shown_text(settings->shape_bitmap));
        return -1;
    }
    if (settings->mask_bitmap != nullptr &&
        read_mask_bitmap(settings->mask_bitmap, masks, shapes->tile_width, shapes->tile_height,
                         sheet_tiles_per_row, sheet_tile_rows) < 0) {
        std::printf("error: read mask bitmap '%s'\n", shown_text(settings->mask_bitmap));
        return -1;
    }
    return 0;
}

int run_sequence(const run_settings* settings) {
    run_buffers run{};
    start_progress(&run.progress);
    const draw_options options{settings->time_doors, settings->no_npcs, settings->no_shores};
    const bool draw = !settings->no_maps;
    // Every input read and checked before the first file is written; then in this order:
    // sheets, tilesets, the maps' Tiled files, the maps' pictures.
    const bool ready =
        prepare_output_paths(settings->output_dir, &run.paths) == 0 &&
        obtain_sheets(settings, &run) == 0 && (!draw || size_picture(settings, &run) == 0) &&
        check_sheet_pictures(settings, &run) == 0 &&
        (!(draw || settings->export_tiled) || load_records(settings, &run) == 0) &&
        create_output_directory(settings->output_dir) == 0 &&
        (!settings->export_sheets || export_sheets(settings, &run) == 0) &&
        (!settings->export_tiled || export_tilesets(settings, &run) == 0) &&
        (!settings->export_tiled || export_tiled_maps(settings, &run, &options) == 0);
    if (!ready)
        return 1;
    if (!draw)
        return 0;
    if (pack_tiles_for_maps(settings, &run))
        release_sheet_pixels(&run);
    return write_maps(settings, &run, &options) == 0 ? 0 : 1;
}
