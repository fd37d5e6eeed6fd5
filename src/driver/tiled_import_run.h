// --import-tiled: the maps' .tmx files in a folder, by the names --export-tiled writes, back
// into the game files' bytes.
#pragma once

#include <cstdint>

#include "maps/map_catalogue.h"
#include "tiles/tile_sheet.h"

// Reads the .tmx file of each chosen map (bit r for row r; 0 for every map) that the folder holds,
// compares it with that map's record (maps/map_import) over the shape sheet's tile size and
// colours, and lays every record into map_bytes and heap_bytes (the game's "MAP.DAT" and "HEAP.DAT"
// as read, map_file_size and heap_file_size bytes), so that only what was edited changes. A chosen
// map without a file keeps its data; no file at all is refused. With verbose, a line a map read
// says what changed. Warnings are printed in either case. 0; or -1 after printing the problems (at
// most import_problem_lines lines), records and bytes unchanged; the caller adds its line.
int import_tiled_folder(const char* folder, uint32_t chosen_maps, bool verbose,
                        const tile_sheet* shapes, map_record* records, uint8_t* map_bytes,
                        uint8_t* heap_bytes);
