// The 31 map records assembled from "MAP.DAT" and "HEAP.DAT" of a synthetic disk image.
#include "maps/map_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fat12_builder.h"
#include "test_support.h"

namespace {

// Every 4096-byte MAP.DAT slot filled with its slot number plus one, every 512-byte
// HEAP.DAT slot with 100 plus its slot number, so that each record shows where it came from.
std::vector<uint8_t> numbered_slots(int32_t size, int slot_size, int base) {
    // Byte i gets base + i / slot_size, so with slot_size 4096 and base 1, bytes 0 to 4095 hold 1
    // and bytes 4096 to 8191 hold 2. The 167936-byte MAP.DAT gives values 1 to 41, and the
    // 14336-byte HEAP.DAT gives 100 to 127.
    std::vector<uint8_t> bytes(size);
    for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(base + i / slot_size);
    return bytes;
}

struct load_run {
    int result;
    std::string output;
};

// Builds a FAT12 image holding the given files, loads the records from it, and returns the result
// code along with everything printed.
load_run load(const std::vector<fat12_file>& files, map_record* records) {
    scratch_dir dir;
    const auto image = dir / "disk.fdi";
    write_file_bytes(image, build_fat12_image(fat12_layout::sectors_1232, files));
    load_run run{};
    run.output = capture_stdout(
        [&] { run.result = read_map_data(image.c_str(), 4096, map_catalogue, records); });
    // The scratch path differs on every run, so it is replaced with "IMAGE" to let the expected
    // messages be fixed text.
    run.output = replace_all(run.output, image.string(), "IMAGE");
    return run;
}

// Checks the catalogue against the file layout. Each grid starts on a 4096-byte boundary and fits
// inside MAP.DAT. A heap_offset of map_offset / 8 places the NPC table in the 512-byte slot with
// the same index as the 4096-byte grid slot. A negative heap_offset means the map has no table in
// HEAP.DAT.
TEST(MapCatalogue, RowsAreConsistent) {
    std::set<std::string> names;
    for (int i = 0; i < map_count; ++i) {
        const map_entry& e = map_catalogue[i];
        EXPECT_EQ(e.map_offset % 4096, 0) << i;
        EXPECT_LE(e.map_offset + map_grid_size, map_file_size) << i;
        if (e.heap_offset >= 0) {
            EXPECT_EQ(e.heap_offset, e.map_offset / 8) << i;
            EXPECT_LE(e.heap_offset + npc_table_size, heap_file_size) << i;
        }
        EXPECT_GE(e.period, -1);
        EXPECT_LT(e.period, period_count);
        names.insert(e.file_name);
    }
    // File names must be unique: a duplicate shrinks the set below map_count.
    EXPECT_EQ(names.size(), static_cast<size_t>(map_count));
    EXPECT_STREQ(map_catalogue[0].file_name, "u2.Legends.bmp");
    EXPECT_STREQ(map_catalogue[30].file_name, "u2.X.Ozy's_Palace.bmp");
    EXPECT_EQ(map_catalogue[25].fixed_npcs, 1);
}

TEST(MapData, RecordsComeFromTheirSlots) {
    auto records = std::make_unique<map_record[]>(map_count);
    // The lower-case "map.dat" and mixed-case "Heap.Dat" names show that the files are found
    // regardless of case.
    const load_run run = load({{"map.dat", numbered_slots(map_file_size, 4096, 1)},
                               {"Heap.Dat", numbered_slots(heap_file_size, 512, 100)}},
                              records.get());
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(run.output, "");
    for (int i = 0; i < map_count; ++i) {
        const map_entry& e = map_catalogue[i];
        const map_record& r = records[i];
        // The grid's fill value is one more than its slot index. A map at offset 8192 (slot 2)
        // should hold 3 in its first and last tile.
        const uint8_t grid = static_cast<uint8_t>(1 + e.map_offset / 4096);
        EXPECT_EQ(r.tiles[0], grid) << i;
        EXPECT_EQ(r.tiles[map_grid_size - 1], grid) << i;
        if (e.heap_offset >= 0) {
            const uint8_t heap = static_cast<uint8_t>(100 + e.heap_offset / 512);
            EXPECT_EQ(r.npcs[0], heap) << i;
            EXPECT_EQ(r.npcs[npc_table_size - 1], heap) << i;
        } else if (e.fixed_npcs == 0) {
            const uint8_t zeros[npc_table_size] = {};
            EXPECT_EQ(std::memcmp(r.npcs, zeros, npc_table_size), 0) << i;
        }
    }
    // Baradin's Town takes the first block of each file; Legends is the one world map with NPCs.
    EXPECT_EQ(records[3].tiles[0], 1);
    EXPECT_EQ(records[3].npcs[0], 100);
    // 127 means slot 27: Legends' NPCs are read from heap offset 27 * 512, its grid from map
    // offset 27 * 4096.
    EXPECT_EQ(records[0].npcs[0], 100 + 27);
    // Pluto gets exactly the four fixed figures.
    const uint8_t* pluto = records[25].npcs;
    const int expected[4][3] = {{9, 40, 48}, {50, 46, 48}, {15, 47, 47}, {61, 61, 48}};
    for (int n = 0; n < 4; ++n) {
        // Each fixed figure is an 8-byte entry in which only bytes 0, 1 and 4 are set. The four
        // entries fill bytes 0 to 31.
        const uint8_t entry[8] = {static_cast<uint8_t>(expected[n][0]),
                                  static_cast<uint8_t>(expected[n][1]),
                                  0,
                                  0,
                                  static_cast<uint8_t>(expected[n][2]),
                                  0,
                                  0,
                                  0};
        EXPECT_EQ(std::memcmp(pluto + 8 * n, entry, 8), 0) << n;
    }
    // Everything after the four fixed entries (4 * 8 = 32 bytes) must be zero.
    for (int b = 32; b < npc_table_size; ++b) ASSERT_EQ(pluto[b], 0) << b;
}

TEST(MapData, ShortFilesLeaveZerosBehindTheirData) {
    auto records = std::make_unique<map_record[]>(map_count);
    // Filling with 0xAA first proves the zeros checked below are written by the loader, not left
    // over in memory.
    std::memset(records.get(), 0xAA, sizeof(map_record) * map_count);
    const load_run run = load(
        {{"MAP.DAT", std::vector<uint8_t>(4096, 7)}, {"HEAP.DAT", std::vector<uint8_t>(512, 9)}},
        records.get());
    // Files shorter than expected only produce a warning. Each record gets whatever file data
    // reaches its slot, and zeros for the rest.
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.output,
              "file size mismatch 'MAP.DAT' 4096 != 167936 ... ignored\n"
              "file size mismatch 'HEAP.DAT' 512 != 14336 ... ignored\n");
    EXPECT_EQ(records[3].tiles[5], 7);  // slot 0 holds file data
    EXPECT_EQ(records[3].npcs[5], 9);
    EXPECT_EQ(records[0].tiles[5], 0);  // slot 27 lies past the end of the file
    EXPECT_EQ(records[0].npcs[5], 0);
}

TEST(MapData, FailuresNameTheImageAndTheFile) {
    struct failure_case {
        std::vector<fat12_file> files;
        std::string output;
    };
    const std::vector<failure_case> cases = {
        {{{"MAP.DAT", std::vector<uint8_t>(map_file_size)}},
         "can't find 'HEAP.DAT'\nerror: read disk image 'IMAGE/HEAP.DAT'\n"},
        {{{"HEAP.DAT", std::vector<uint8_t>(heap_file_size)}},
         "can't find 'MAP.DAT'\nerror: read disk image 'IMAGE/MAP.DAT'\n"},
        {{{"MAP.DAT", std::vector<uint8_t>(map_file_size + 1)},
          {"HEAP.DAT", std::vector<uint8_t>(heap_file_size)}},
         "file size error 'MAP.DAT' 167937 > 167936\nerror: read disk image 'IMAGE/MAP.DAT'\n"},
    };
    for (const failure_case& c : cases) {
        auto records = std::make_unique<map_record[]>(map_count);
        // Filling with 0x5A first shows whether a failing load touched the records at all.
        std::memset(records.get(), 0x5A, sizeof(map_record) * map_count);
        // A missing file fails, and so does a MAP.DAT just one byte over its size, which is
        // treated as an error rather than the warning given for short files.
        const load_run run = load(c.files, records.get());
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(records[0].tiles[0], 0x5A);  // no record written
    }
}

}  // namespace
