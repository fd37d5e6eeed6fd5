// Fuzz target: a hostile Tiled map file through the reader and the import. The input is a map
// byte (the catalogue row, modulo 31), then the .tmx file's bytes. The file is read from
// memory (read_tiled_map) and, when it reads, imported over that row's fixed record
// (fuzz_import_record). Checked: a refusal always comes with a line and leaves the record as
// it was; an accepted file changes exactly the grid bytes it counts, and no NPC entry when it
// counts no figure change.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "maps/map_import.h"
#include "tiled/tiled_read.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int row = data[0] % map_count;
    static tiled_read_map file;
    std::vector<std::string> problems;
    if (read_tiled_map("map.tmx", data + 1, size - 1, &file, &problems) < 0) {
        if (problems.empty())
            fuzz_fail("a file was refused without a line");
        return 0;
    }
    if (!problems.empty())
        fuzz_fail("a file was read with problems");

    static map_record base;
    static map_record record;
    fuzz_import_record(row, &base);
    record = base;
    const tile_sheet sheet = fuzz_import_sheet();
    map_import_changes changes;
    map_import_report report;
    const int result = import_tiled_map("map.tmx", row, &file, &sheet, &record, &changes, &report);
    if (result < 0) {
        if (report.problems.empty())
            fuzz_fail("an import was refused without a line");
        if (std::memcmp(&record, &base, sizeof record) != 0)
            fuzz_fail("a refused import changed the record");
        return 0;
    }
    if (!report.problems.empty())
        fuzz_fail("an import went through with problems");
    int cells = 0;
    for (int i = 0; i < map_grid_size; ++i) cells += record.tiles[i] != base.tiles[i];
    if (cells != changes.cells)
        fuzz_fail("the changed cells counted differ from the record");
    const bool figures_changed =
        changes.moved + changes.retiled + changes.edited + changes.added + changes.deleted != 0;
    if (!figures_changed && std::memcmp(record.npcs, base.npcs, sizeof record.npcs) != 0)
        fuzz_fail("the NPC table changed without a figure change counted");
    return 0;
}
