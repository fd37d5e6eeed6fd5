// A map edited in Tiled, back into its record: the inverse of the cell decisions. The import
// exports the record in memory with the options the file records, compares the two cell by
// cell and NPC entry by entry, and stores only what differs, so that every byte that was not
// edited keeps its value, also where two values draw the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "maps/map_catalogue.h"
#include "tiled/tiled_read.h"
#include "tiles/tile_sheet.h"

// What an import changed in one map.
struct map_import_changes {
    int32_t cells;    // grid bytes changed
    int32_t moved;    // entries whose column or row changed
    int32_t retiled;  // entries whose tile changed
    int32_t edited;   // entries whose unused bytes changed
    int32_t added;    // new objects and copies, each in a slot of its own
    int32_t deleted;  // slots emptied
};

// The lines of an import: problems refuse it, warnings do not. Each names the file and the
// layer and cell (column, row) or object.
struct map_import_report {
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
};

// At most this many problem lines are printed.
constexpr int import_problem_lines = 20;

// Compares the map read from the file called `name` with the export of catalogue row `row`'s
// record made with the options the file records, over the shape sheet's tile size and colours.
// 0 after storing what differs in record (warnings added to report); -1 after adding the
// problems to report, record unchanged.
int import_tiled_map(const char* name, int row, const tiled_read_map* file,
                     const tile_sheet* shapes, map_record* record, map_import_changes* changes,
                     map_import_report* report);

// "3 cells, 1 figure moved": what changed, for --verbose; "no change" when nothing did.
std::string describe_import_changes(const map_import_changes* changes);

// Prints the warnings, then the problems in at most import_problem_lines lines, the last of
// which counts the rest when they do not fit.
void print_import_report(const map_import_report* report);

// Lays the 31 records into the bytes of "MAP.DAT" (map_file_size) and "HEAP.DAT"
// (heap_file_size), each at its catalogue offset; the other bytes stay.
void store_map_records(const map_record* records, uint8_t* map_bytes, uint8_t* heap_bytes);
