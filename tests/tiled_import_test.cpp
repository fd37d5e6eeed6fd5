// The import of maps edited in Tiled, on records in memory: each record is exported with the
// program's own writer, read back with the TMX reader, edited as Tiled would (gids, objects,
// properties) and imported; the record must change in exactly the edited bytes, and every
// refusal must come with its line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "maps/map_catalogue.h"
#include "maps/map_import.h"
#include "maps/tiled_export.h"
#include "test_support.h"
#include "tiled/tiled_read.h"

namespace {

namespace fs = std::filesystem;

// Rows of map_catalogue the tests use; sample_record looks at each row's heap_offset and
// fixed_npcs to decide which figure entries it fills.
constexpr int legends = 0;
constexpr int town = 1;
// Pangea serves as the map without an NPC table and Pluto as the map with fixed figures, as the
// refusal lines further down expect.
constexpr int pangea = 23;
constexpr int pluto = 25;
constexpr int pluto_town = 26;

// The game's tile size over no pixels: the export needs only the size and colours.
tile_sheet game_sheet() {
    // Value-initialised, so every field not set below starts at zero.
    tile_sheet sheet{};
    sheet.tile_width = 32;
    sheet.tile_height = 32;
    sheet.tiles_per_row = sheet_tiles_per_row;
    sheet.tile_rows = sheet_tile_rows;
    sheet.bit_count = 4;
    sheet.bytes_per_pixel = 1;
    return sheet;
}

// Copies the listed bytes into the entry that starts at slot * npc_entry_size in record->npcs.
// Every list in this file has eight bytes: bytes 0 and 1 are the cell's x and y, byte 4 is the
// tile, and the others are what the import calls unused bytes. The caller must keep the slot
// inside the table and the list no longer than an entry.
void set_entry(map_record* record, int slot, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), record->npcs + slot * npc_entry_size);
}

// A record with what the import must keep: ground bytes without a picture, shores, planet
// bytes of 128 and more, entries behind others, off the grid, without a picture and with
// unused bytes.
map_record sample_record(int row) {
    // Starts from all zeros, so each figure slot that is not set below stays free.
    map_record record{};
    // Gives cell i the byte i * 7 % 256: cell 2 holds 14 and cell 37 holds 259 % 256 = 3. A byte
    // written to the wrong cell then shows up as a difference.
    for (int i = 0; i < map_grid_size; ++i) record.tiles[i] = static_cast<uint8_t>(i * 7 % 256);
    // Cells are stored row by row with 64 cells to a row, so 5 * 64 + 5 is cell (5, 5).
    record.tiles[5 * 64 + 5] = 0;    // plain ground
    record.tiles[5 * 64 + 6] = 105;  // a shore
    record.tiles[5 * 64 + 7] = 200;  // no picture
    // Only a map whose catalogue row has a heap offset gets a table of its own here. A map with
    // fixed figures gets a copy of the shared fixed table, and any other map keeps its figure
    // bytes at zero.
    if (map_catalogue[row].heap_offset >= 0) {
        set_entry(&record, 0, {10, 10, 1, 2, 50, 3, 4, 5});
        set_entry(&record, 1, {10, 10, 0, 0, 51, 0, 0, 0});   // behind slot 0
        set_entry(&record, 2, {200, 7, 0, 0, 52, 0, 0, 9});   // off the grid
        set_entry(&record, 3, {12, 12, 0, 0, 170, 0, 0, 0});  // no picture
        // Slot 4 stays all zero and is the free slot that the new figure fills in the figure test.
        set_entry(&record, 5, {20, 20, 0, 0, 53, 0, 0, 0});
        set_entry(&record, 6, {0, 0, 9, 9, 0, 9, 9, 9});  // an empty slot with bytes
    } else if (map_catalogue[row].fixed_npcs != 0) {
        // Copies the whole fixed table, so Pluto's first figure is whatever fixed_npc_table lists
        // first.
        std::memcpy(record.npcs, fixed_npc_table, sizeof fixed_npc_table);
    }
    return record;
}

// The reader's result: the parsed map and any problems the reader reported.
struct exported_file {
    tiled_read_map map;
    std::vector<std::string> problems;
};

// Exports the record with the given options and reads the file back.
void export_and_read(int row, const map_record* record, const draw_options& options,
                     bool see_through, exported_file* out) {
    scratch_dir dir;
    const tile_sheet sheet = game_sheet();
    // The export's working state is allocated on the heap and released when the helper returns.
    auto work = std::make_unique<tiled_map_work>();
    const fs::path path = dir / "map.tmx";
    // ASSERT_EQ in a void helper only returns from the helper. The calling test keeps running with
    // whatever out holds at that point.
    ASSERT_EQ(
        write_map_tiled(path.c_str(), row, record, &sheet, see_through, &options, true, work.get()),
        0);
    // The file is read back while dir is still in scope. The name "map.tmx" is the one that the
    // reader's messages carry.
    ASSERT_EQ(read_tiled_map_file(path.c_str(), "map.tmx", &out->map, &out->problems), 0);
}

// Returns the first layer with the given name, or nullptr if there is none. Callers dereference
// the result at once, so the layer must exist.
tiled_read_layer* layer(tiled_read_map* map, const char* name) {
    for (tiled_read_layer& l : map->layers) {
        if (l.name == name)
            return &l;
    }
    return nullptr;
}

// Finds an object of the first object group by its "slot" property compared as a decimal string,
// so "5" matches slot 5. Objects without that property never match. at(0) throws if the map has no
// object group.
tiled_read_object* object_of_slot(tiled_read_map* map, int slot) {
    for (tiled_read_object& o : map->object_groups.at(0).objects) {
        const tiled_property* p = find_tiled_property(&o.properties, "slot");
        if (p != nullptr && p->value == std::to_string(slot))
            return &o;
    }
    return nullptr;
}

struct import_result {
    int status;
    map_record record;
    map_import_changes changes;
    map_import_report report;
};

import_result import(int row, const map_record& input, const tiled_read_map& map) {
    // The record starts as a copy of input, and the import writes into that copy. The refusal test
    // relies on it staying byte for byte equal to input.
    import_result result{0, input, {}, {}};
    const tile_sheet sheet = game_sheet();
    // "map.tmx" is the file name every import message begins with.
    result.status = import_tiled_map("map.tmx", row, &map, &sheet, &result.record, &result.changes,
                                     &result.report);
    return result;
}

// The offsets where two records differ.
std::vector<int> differences(const map_record& a, const map_record& b) {
    std::vector<int> at;
    const auto* x = reinterpret_cast<const uint8_t*>(&a);
    const auto* y = reinterpret_cast<const uint8_t*>(&b);
    for (int i = 0; i < static_cast<int>(sizeof(map_record)); ++i) {
        if (x[i] != y[i])
            at.push_back(i);
    }
    return at;
}

TEST(MapImport, UneditedRoundTripKeepsEveryByte) {
    struct option_case {
        const char* label;
        draw_options options;
        bool see_through;
    };
    // The three booleans of draw_options are the export options the labels spell out: {true,
    // false, false} is -t. The "-M" case also exports with see_through off.
    const option_case cases[] = {{"none", {}, true},
                                 {"-t", {true, false, false}, true},
                                 {"-n -N", {false, true, true}, true},
                                 {"-M", {false, false, true}, false}};
    for (const option_case& c : cases) {
        // The five rows cover a map with its own table, a world map without one, Pluto with its
        // fixed figures and a planet map.
        for (const int row : {legends, town, pangea, pluto, pluto_town}) {
            SCOPED_TRACE(std::string(c.label) + " row " + std::to_string(row));
            const map_record input = sample_record(row);
            exported_file file;
            export_and_read(row, &input, c.options, c.see_through, &file);
            const import_result result = import(row, input, file.map);
            EXPECT_EQ(result.status, 0);
            // The text after << is evaluated only when the check fails, which is when the vector
            // is not empty, so at(0) has an element to read.
            EXPECT_TRUE(result.report.problems.empty()) << result.report.problems.at(0);
            EXPECT_TRUE(result.report.warnings.empty()) << result.report.warnings.at(0);
            // An unedited file must import to the exact input, for every option set and every row.
            EXPECT_TRUE(differences(result.record, input).empty());
            EXPECT_EQ(describe_import_changes(&result.changes), "no change");
        }
    }
}

TEST(MapImport, EditedCellsStoreWhatTheyShow) {
    struct cell_case {
        const char* label;
        int row;
        int x, y;
        const char* layer;
        uint32_t gid;
        uint8_t stored;
    };
    // The ground tileset starts at gid 1 and the overlays tileset at gid 161, so 1 + 30 is tile 30
    // and 161 + 110 is overlay tile 110. On a planet map, ground tile 3 is shown 144 tiles further
    // on, as 1 + 144 + 3, while tile 20 is shown as itself. Gid 0 in the shores layer stores 0,
    // which is plain ground. In the last case, painting plain ground (gid 1) under a cell that has
    // shore 105 leaves 105 stored.
    const cell_case cases[] = {
        {"town ground", town, 1, 1, "ground", 1 + 30, 30},
        {"planet ground base + 3", pluto_town, 1, 1, "ground", 1 + 144 + 3, 3},
        {"planet ground above the base range", pluto_town, 1, 1, "ground", 1 + 20, 20},
        {"shore added on plain ground", town, 5, 5, "shores", 161 + 110, 110},
        {"shore removed", town, 6, 5, "shores", 0, 0},
        {"shore changed", town, 6, 5, "shores", 161 + 100, 100},
        {"shore removed on a planet", pluto_town, 6, 5, "shores", 0, 0},
        {"ground painted over a shore cell's plain ground, shore kept", town, 6, 5, "ground", 1,
         105},
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.label);
        map_record input = sample_record(c.row);
        // From the pattern, cell (1, 1) would hold 65 * 7 % 256 = 199. Setting it to 9 before the
        // export makes every edit of that cell start from tile 9.
        input.tiles[1 * 64 + 1] = 9;
        exported_file file;
        export_and_read(c.row, &input, {}, true, &file);
        // Gids are indexed like the record's tiles, y * 64 + x.
        layer(&file.map, c.layer)->gids[c.y * 64 + c.x] = c.gid;
        const import_result result = import(c.row, input, file.map);
        ASSERT_EQ(result.status, 0) << result.report.problems.at(0);
        map_record expected = input;
        expected.tiles[c.y * 64 + c.x] = c.stored;
        // Comparing against an empty vector makes a failure print the offsets that differ.
        EXPECT_EQ(differences(result.record, expected), std::vector<int>{});
    }
}

TEST(MapImport, FiguresMovedRetiledDeletedAddedAndCopied) {
    const map_record input = sample_record(town);
    exported_file file;
    export_and_read(town, &input, {}, true, &file);
    tiled_read_map& map = file.map;
    // Slot 5 moves to (21, 22) and takes tile 60; slot 0's unused byte 2 becomes 77.
    tiled_read_object* moved = object_of_slot(&map, 5);
    // The y of a tile object is taken at its bottom edge: 23 * 32 becomes row 22 in the expected
    // entry, and the same holds for the copy (31 -> 30) and the new figure (41 -> 40).
    moved->x = 21 * 32;
    moved->y = 23 * 32;
    moved->gid = 161 + 60;
    for (tiled_property& p : object_of_slot(&map, 0)->properties) {
        if (p.name == "unused 2")
            p.value = "77";
    }
    // Slot 2 deleted; a copy of slot 0 and a new figure take the lowest free slots (2, then 4).
    tiled_read_object copy = *object_of_slot(&map, 0);
    copy.x = 30 * 32;
    copy.y = 31 * 32;
    auto& objects = map.object_groups[0].objects;
    objects.erase(objects.begin() + 2);
    objects.push_back(copy);
    // The new figure has no properties at all, not even a slot. A size of 32 x 32 keeps it from
    // being refused as resized.
    tiled_read_object fresh{};
    fresh.tile = true;
    fresh.gid = 161 + 40;
    fresh.x = 40 * 32;
    fresh.y = 41 * 32;
    fresh.width = fresh.height = 32;
    fresh.visible = true;
    objects.push_back(fresh);

    const import_result result = import(town, input, map);
    ASSERT_EQ(result.status, 0) << result.report.problems.at(0);
    map_record expected = input;
    // The retiled slot 5 keeps its other bytes as they were, which were zero.
    set_entry(&expected, 5, {21, 22, 0, 0, 60, 0, 0, 0});
    set_entry(&expected, 0, {10, 10, 77, 2, 50, 3, 4, 5});
    set_entry(&expected, 2, {30, 30, 77, 2, 50, 3, 4, 5});
    set_entry(&expected, 4, {40, 40, 0, 0, 40, 0, 0, 0});
    EXPECT_EQ(differences(result.record, expected), std::vector<int>{});
    // The copy and the new figure count only as added, so only slot 5 counts as moved and retiled
    // and only slot 0 counts for unused bytes.
    EXPECT_EQ(describe_import_changes(&result.changes),
              "1 figure moved, 1 figure retiled, 1 figure's unused bytes edited, 2 figures "
              "added, 1 figure deleted");
}

TEST(MapImport, UncoveredEntriesAndTheTileFourRuleAreWarned) {
    {
        // Moving slot 0 off (10, 10) uncovers slot 1 behind it.
        const map_record input = sample_record(town);
        exported_file file;
        export_and_read(town, &input, {}, true, &file);
        // Slot 1 shares (10, 10) with slot 0. Once slot 0 moves to x 11, the game draws slot 1
        // there, although Tiled hides that object.
        object_of_slot(&file.map, 0)->x = 11 * 32;
        const import_result result = import(town, input, file.map);
        ASSERT_EQ(result.status, 0);
        EXPECT_EQ(result.report.warnings,
                  std::vector<std::string>{
                      "warning: map.tmx: slot 1 at (10, 10): hidden in Tiled, drawn by the game"});
    }
    {
        // Tile 4 (shown as base + 4) painted under one of Pluto's fixed figures hides them all
        // on the disk: each figure Tiled shows is warned.
        const map_record input = sample_record(pluto);
        exported_file file;
        export_and_read(pluto, &input, {}, true, &file);
        const uint8_t* first = input.npcs;
        // Gid 1 + 144 + 4 is planet ground tile 4, placed at the first fixed figure's cell, which
        // bytes 0 and 1 of its entry give.
        layer(&file.map, "ground")->gids[first[1] * 64 + first[0]] = 1 + 144 + 4;
        const import_result result = import(pluto, input, file.map);
        ASSERT_EQ(result.status, 0) << result.report.problems.at(0);
        EXPECT_EQ(result.record.tiles[first[1] * 64 + first[0]], 4);
        size_t shown = 0;
        // Counts the objects Tiled shows; the import must give one warning for each of them.
        for (const tiled_read_object& o : file.map.object_groups[0].objects) shown += o.visible;
        // Guarantees that warnings[0] exists before it is read.
        ASSERT_GT(shown, 0u);
        ASSERT_EQ(result.report.warnings.size(), shown);
        EXPECT_EQ(result.report.warnings[0],
                  "warning: map.tmx: slot 0 at (" + std::to_string(first[0]) + ", " +
                      std::to_string(first[1]) +
                      "): shown in Tiled, not drawn by the game (a figure stands on tile 4, "
                      "which hides every figure of the map)");
    }
}

// A cell under a time door of a -t export shows the door, not what is stored.
TEST(MapImport, CellUnderATimeDoorIsRefused) {
    const map_record input = sample_record(legends);
    exported_file file;
    export_and_read(legends, &input, {true, false, false}, true, &file);
    // The first time door of this row's period. Its cell is shown as the door in a -t export.
    const door_position door = time_doors[map_catalogue[legends].period][0];
    // Tile 30 painted on the door's cell is a change to a cell the export never showed as stored.
    layer(&file.map, "ground")->gids[door.y * 64 + door.x] = 1 + 30;
    const import_result result = import(legends, input, file.map);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.report.problems,
              std::vector<std::string>{"error: map.tmx: layer 'ground' cell (" +
                                       std::to_string(door.x) + ", " + std::to_string(door.y) +
                                       "): changed under a time door of a -t export"});
}

TEST(MapImport, RefusalsNameTheFileLayerAndCell) {
    struct refusal_case {
        const char* label;
        int row;
        // A plain function pointer, which captureless lambdas convert to.
        void (*edit)(tiled_read_map*);
        const char* line;
    };
    // Each case edits one thing in a freshly exported file; only the first problem line is
    // checked. The flipped case sets the high bit of the gid, which Tiled uses as the
    // horizontal-flip flag. "Tile 12" is planet ground 0 to 12 given without the 144 offset. Gid
    // 181 is overlay tile 20. Gid 0 at cell (1, 0) empties the ground layer there.
    const refusal_case cases[] = {
        {"not 64 x 64", town, [](tiled_read_map* m) { m->width = 65; },
         "error: map.tmx: the map is 65 x 64 cells, not 64 x 64"},
        {"tile size", town, [](tiled_read_map* m) { m->tile_height = 16; },
         "error: map.tmx: tiles of 32 x 16 pixels, not 32 x 32"},
        {"infinite", town, [](tiled_read_map* m) { m->infinite = true; },
         "error: map.tmx: an infinite map"},
        {"row property", town, [](tiled_read_map* m) { m->properties[0].value = "3"; },
         "error: map.tmx: its row property is 3, its file name is row 1"},
        {"missing layer", town, [](tiled_read_map* m) { m->layers[1].name = "beach"; },
         "error: map.tmx: layer 'shores' missing (export options '')"},
        {"overlay tile in the ground", town,
         [](tiled_read_map* m) { m->layers[0].gids[64 + 2] = 161 + 50; },
         "error: map.tmx: layer 'ground' cell (2, 1): a tile of the overlays tileset"},
        {"gid outside the tilesets", town,
         [](tiled_read_map* m) { m->layers[0].gids[64 + 2] = 400; },
         "error: map.tmx: layer 'ground' cell (2, 1): gid 400 outside the exported tilesets"},
        {"flipped", town, [](tiled_read_map* m) { m->layers[0].gids[64 + 2] = 0x80000000u | 5; },
         "error: map.tmx: layer 'ground' cell (2, 1): a flipped or rotated tile (the game cannot "
         "flip)"},
        {"planet tile 0 to 12", pluto_town,
         [](tiled_read_map* m) { m->layers[0].gids[64 + 2] = 1 + 12; },
         "error: map.tmx: layer 'ground' cell (2, 1): tile 12, which a planet map cannot show"},
        {"shore in the ground", town,
         [](tiled_read_map* m) { m->layers[0].gids[64 + 2] = 1 + 100; },
         "error: map.tmx: layer 'ground' cell (2, 1): shore tile 100 (shores go in the shores "
         "layer)"},
        {"other tile in the shores", town,
         [](tiled_read_map* m) { m->layers[1].gids[5 * 64 + 5] = 161 + 20; },
         "error: map.tmx: layer 'shores' cell (5, 5): gid 181 is not a shore"},
        {"shore over other ground", town,
         [](tiled_read_map* m) { m->layers[1].gids[64 + 2] = 161 + 101; },
         "error: map.tmx: layer 'shores' cell (2, 1): a shore over ground other than plain "
         "ground"},
        {"emptied ground", town, [](tiled_read_map* m) { m->layers[0].gids[1] = 0; },
         "error: map.tmx: layer 'ground' cell (1, 0): emptied"},
        {"figure on a world map", pangea,
         [](tiled_read_map* m) {
             tiled_read_object o{};
             o.tile = true, o.gid = 161 + 40, o.x = 32, o.y = 64, o.width = o.height = 32;
             m->object_groups[0].objects.push_back(o);
         },
         "error: map.tmx: layer 'npc table': this map has no NPC table in the game; its figures "
         "cannot change"},
        {"Pluto's figures", pluto,
         [](tiled_read_map* m) { m->object_groups[0].objects[0].x += 32; },
         "error: map.tmx: layer 'npc table': Pluto's figures are fixed; its figures cannot "
         "change"},
        {"rotated", town, [](tiled_read_map* m) { m->object_groups[0].objects[0].rotation = 90; },
         "error: map.tmx: layer 'npc table' object 1 (slot 0): rotated"},
        {"resized", town, [](tiled_read_map* m) { m->object_groups[0].objects[0].width = 64; },
         "error: map.tmx: layer 'npc table' object 1 (slot 0): resized"},
        {"off the grid", town, [](tiled_read_map* m) { m->object_groups[0].objects[0].x = 33; },
         "error: map.tmx: layer 'npc table' object 1 (slot 0): off the 32-pixel grid"},
        {"not a tile object", town,
         [](tiled_read_map* m) { m->object_groups[0].objects[0].tile = false; },
         "error: map.tmx: layer 'npc table' object 1 (slot 0): not a tile object"},
        {"more than 64 figures", town,
         [](tiled_read_map* m) {
             // The town's table holds 5 entries: the 60th new figure finds no slot.
             for (int i = 0; i < 60; ++i) {
                 // Ids run from 100 to 159. The five entries already there plus 59 new figures
                 // make 64, so the 60th figure, id 159, is the one refused.
                 tiled_read_object o{};
                 o.id = 100 + i, o.tile = true, o.gid = 161 + 40, o.x = 32, o.y = 64;
                 o.width = o.height = 32;
                 m->object_groups[0].objects.push_back(o);
             }
         },
         "error: map.tmx: layer 'npc table' object 159: more than 64 figures"},
        {"offset", town, [](tiled_read_map* m) { m->layers[0].shifted = true; },
         "error: map.tmx: layer 'ground' has an offset or a parallax factor"},
    };
    // Besides the error line, every refusal must return -1 and leave the record exactly as it was
    // given.
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.label);
        const map_record input = sample_record(c.row);
        exported_file file;
        export_and_read(c.row, &input, {}, true, &file);
        c.edit(&file.map);
        const import_result result = import(c.row, input, file.map);
        EXPECT_EQ(result.status, -1);
        ASSERT_FALSE(result.report.problems.empty());
        EXPECT_EQ(result.report.problems[0], c.line);
        EXPECT_TRUE(differences(result.record, input).empty());
    }
}

}  // namespace
