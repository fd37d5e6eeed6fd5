/*
 * Imports the Tiled map files that --export-tiled writes from a folder into the map records. For
 * each chosen row whose file exists, the file is read and compared into a copy of that row's
 * record. Problems from every file are gathered in one report. The copies replace the records, and
 * are stored into the map and heap bytes, only when at least one file was found and no problem was
 * reported.
 */
#include "driver/tiled_import_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "driver/map_choice.h"
#include "maps/map_import.h"
#include "maps/tiled_export.h"
#include "platform/platform.h"

int import_tiled_folder(const char* folder, uint32_t chosen_maps, bool verbose,
                        const tile_sheet* shapes, map_record* records, uint8_t* map_bytes,
                        uint8_t* heap_bytes) {
    if (!platform_is_directory(folder)) {
        std::printf(platform_path_exists(folder) ? "error: import folder '%s' is not a folder\n"
                                                 : "error: import folder '%s' not found\n",
                    folder);
        return -1;
    }
    std::string prefix = folder;
    if (!prefix.empty() && !platform_is_path_separator(prefix.back()))
        prefix += '/';
    // Every map is compared before anything changes, so that all problems are found and a
    // refusal leaves the records as they were.
    auto updated = std::make_unique<map_record[]>(map_count);
    auto file = std::make_unique<tiled_read_map>();
    map_import_report report;
    std::vector<std::string> summaries;
    int files = 0;
    for (int row = 0; row < map_count; ++row) {
        // Every row is copied, whether chosen or not, so that copying all rows back leaves skipped
        // maps as they were.
        updated[row] = records[row];
        if (chosen_maps != 0 && (chosen_maps >> row & 1) == 0)
            continue;
        const std::string name =
            std::string(map_file_stem(&map_catalogue[row])) + tiled_map_extension;
        const std::string path = prefix + name;
        // A chosen map without its file is skipped silently and not counted.
        if (!platform_is_regular_file(path.c_str()))
            continue;
        ++files;
        map_import_changes changes;
        // A failing file is skipped, but its problems stay in the report, which refuses the whole
        // import below.
        if (read_tiled_map_file(path.c_str(), name.c_str(), file.get(), &report.problems) < 0 ||
            import_tiled_map(name.c_str(), row, file.get(), shapes, &updated[row], &changes,
                             &report) < 0)
            continue;
        summaries.push_back(name + ": " + describe_import_changes(&changes));
    }
    // This is an error only when none of the chosen maps had a file in the folder.
    if (files == 0) {
        std::printf("error: no map file (u2.NAME.tmx, as --export-tiled writes them) in '%s'\n",
                    folder);
        return -1;
    }
    print_import_report(&report);
    if (!report.problems.empty())
        return -1;
    if (verbose) {
        for (const std::string& line : summaries) std::puts(line.c_str());
    }
    for (int row = 0; row < map_count; ++row) records[row] = updated[row];
    store_map_records(records, map_bytes, heap_bytes);
    return 0;
}
