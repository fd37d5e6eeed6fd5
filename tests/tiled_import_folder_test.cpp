// --import-tiled's folder step on whole disks: the program's own export of every map, imported
// back, gives the game files byte for byte, also after Tiled's own command line re-saved the
// files and after the layers were re-encoded as base64 of zlib data; edited maps change the
// files in exactly the edited bytes, and the map drawn from them is what tmxrasterizer draws
// of the edited file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demo_content.h"
#include "disk/fat_files.h"
#include "disk/scoped_volume.h"
#include "disk_fixtures.h"
#include "driver/map_choice.h"
#include "driver/tiled_import_run.h"
#include "maps/map_data.h"
#include "maps/map_renderer.h"
#include "synthetic_game.h"
#include "test_support.h"
#include "tiles/disk_tiles.h"

namespace {

namespace fs = std::filesystem;

// The scripts are found from SOURCE_DIR, so the tests do not depend on the working folder. Each
// command below runs in the scratch folder.
const std::string edit_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_edit.py";
const std::string compare_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_compare.py";

// The game as an image holds it: the two files' bytes, the records and the shape sheet.
struct game {
    // The buffers are sized to the whole MAP.DAT and HEAP.DAT, and there is one record per
    // catalogue row. The import writes into these buffers in place.
    std::vector<uint8_t> map_bytes = std::vector<uint8_t>(map_file_size);
    std::vector<uint8_t> heap_bytes = std::vector<uint8_t>(heap_file_size);
    std::unique_ptr<map_record[]> records = std::make_unique<map_record[]>(map_count);
    tile_sheet shapes{};
    tile_sheet masks{};
    // Frees the two sheets that read_shapes_from_disk fills in load_game.
    ~game() {
        free_tile_sheet(&shapes);
        free_tile_sheet(&masks);
    }
};

// 4096 is the byte offset of the FAT volume inside the image file.
// SaveDiskOfAnUneditedExportIsTheInputImage builds game.fdi as 4096 random bytes followed by the
// volume, and mcopy later reads saved.fdi@@4096. Both game files are read whole, then the records
// and the shapes that the import needs.
void load_game(const fs::path& image, game* g) {
    scoped_volume volume;
    ASSERT_EQ(fat_volume_open(volume.get(), image.c_str(), 4096), 0);
    ASSERT_EQ(fat_volume_read_file(volume.get(), "MAP.DAT", g->map_bytes.data(), map_file_size, 1),
              0);
    ASSERT_EQ(
        fat_volume_read_file(volume.get(), "HEAP.DAT", g->heap_bytes.data(), heap_file_size, 1), 0);
    ASSERT_EQ(read_map_data(image.c_str(), 4096, map_catalogue, g->records.get()), 0);
    ASSERT_EQ(read_shapes_from_disk(image.c_str(), 4096, &g->shapes, &g->masks), 0);
}

// Imports the folder over the image's game; the status and what it printed.
struct import_run {
    int status;
    std::string output;
};

// chosen selects maps by row bit: 1u << 1 picks only row 1, and 0 is passed where the whole folder
// is imported. The status is 0 on success and -1 on refusal. Whatever the import prints to stdout
// is returned along with it.
import_run import_folder(const fs::path& folder, game* g, uint32_t chosen = 0,
                         bool verbose = false) {
    import_run run{0, {}};
    run.output = capture_stdout([&] {
        run.status =
            import_tiled_folder(folder.c_str(), chosen, verbose, &g->shapes, g->records.get(),
                                g->map_bytes.data(), g->heap_bytes.data());
    });
    return run;
}

// Clears out first, so each option set exports into an empty folder and no file of an earlier
// export is imported. The options go after --export-tiled.
void export_maps(const fs::path& dir, const std::vector<std::string>& options) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    std::vector<std::string> arguments = {"-d",  "game.fdi",  "--output-dir",
                                          "out", "--no-maps", "--export-tiled"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const command_result run = run_vornakest(arguments, dir);
    ASSERT_EQ(run.status, 0) << run.output;
}

// The same image is loaded twice: one copy takes the import and the other stays as the reference.
// Without verbose a successful import prints nothing.
void expect_unedited_round_trip(const fs::path& dir, const std::string& label) {
    SCOPED_TRACE(label);
    game original;
    load_game(dir / "game.fdi", &original);
    game imported;
    load_game(dir / "game.fdi", &imported);
    const import_run run = import_folder(dir / "out", &imported);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(imported.map_bytes == original.map_bytes);
    EXPECT_TRUE(imported.heap_bytes == original.heap_bytes);
}

// Gives the file name stem of catalogue row row. Adding ".tmx" gives the name that --export-tiled
// writes.
std::string stem_of(int row) {
    return std::string(map_file_stem(&map_catalogue[row]));
}

// The loop runs every export option set. Each one re-exports into a fresh out and must import back
// to identical bytes.
TEST(TiledImportFolder, UneditedExportsGiveTheFilesBackByteForByte) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-t"}, {"-n", "-N"}, {"-M"}}) {
        std::string label = "export";
        for (const std::string& option : options) label += " " + option;
        export_maps(dir.path(), options);
        expect_unedited_round_trip(dir.path(), label);
    }
    // Re-exports with no options, then has the script recode each map's layers in place. The same
    // byte-for-byte check follows.
    if (have_program("python3")) {
        export_maps(dir.path(), {});
        for (int row = 0; row < map_count; ++row) {
            const command_result recoded =
                run_command("python3 " + shell_quote(edit_script) + " " +
                                shell_quote("out/" + stem_of(row) + ".tmx") + " recode",
                            dir.path());
            ASSERT_EQ(recoded.status, 0) << recoded.output;
        }
        expect_unedited_round_trip(dir.path(), "base64 and zlib");
    }
}

// The synthetic game, built by mkfs.fat and mcopy, holds what the demo disk does not: Pluto
// with a figure on tile 4, ground bytes without a picture, entries behind others, off the grid
// and with unused bytes.
TEST(TiledImportFolder, MtoolsImageRoundTrip) {
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mcopy missing";
    scratch_dir dir;
    std::vector<fat12_file> files = build_game_files(game_cells{true});
    for (fat12_file& file : files) {
        if (file.name == "HEAP.DAT") {
            // Four 8-byte entries go into map 0's heap slots 60 to 63, at heap_offset + (60 + i) *
            // 8. For i = 0 that is heap_offset + 480.
            const uint8_t entries[][8] = {{7, 5, 1, 2, 50, 3, 4, 5},
                                          {70, 5, 0, 0, 50, 0, 0, 200},
                                          {6, 5, 0, 0, 200, 0, 0, 0},
                                          {6, 5, 0, 0, 51, 0, 0, 0}};
            for (int i = 0; i < 4; ++i)
                std::copy(entries[i], entries[i] + 8,
                          file.data.begin() + map_catalogue[0].heap_offset + (60 + i) * 8);
        }
        if (file.name == "MAP.DAT") {
            // Sets map 0's cell (5, 5), at byte 5 * 64 + 5 = 325 of its grid. Below, map 26's cell
            // (3, 3) is at 3 * 64 + 3 = 195.
            file.data[map_catalogue[0].map_offset + 5 * 64 + 5] = 200;
            // Planet bytes of 128 and more on Pluto's towns.
            file.data[map_catalogue[26].map_offset + 3 * 64 + 3] = 130;
        }
    }
    const command_result made = make_mtools_image(dir.path(), files, "game.fdi");
    ASSERT_EQ(made.status, 0) << made.output;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-t"}, {"-n", "-N"}, {"-M"}}) {
        export_maps(dir.path(), options);
        // The label shows only the first option, so "-n -N" is traced as "-n".
        expect_unedited_round_trip(dir.path(), options.empty() ? "no options" : options[0]);
    }
}

TEST(TiledImportFolder, TiledsOwnResaveRoundTrip) {
    if (!have_program("tiled"))
        GTEST_SKIP() << "no tiled (Debian package tiled)";
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    export_maps(dir.path(), {});
    // Re-saved into another folder, as the editor writes them: tileset paths rewritten,
    // properties reordered.
    fs::create_directories(dir / "resaved");
    for (int row = 0; row < map_count; ++row) {
        const std::string name = stem_of(row) + ".tmx";
        // QT_QPA_PLATFORM=offscreen lets tiled run without a display, and its stderr is dropped.
        // Writing to a second folder makes tiled rewrite the tileset paths relative to the new
        // place.
        const command_result saved = run_command(
            "QT_QPA_PLATFORM=offscreen tiled --export-map tmx " + shell_quote("out/" + name) + " " +
                shell_quote("resaved/" + name) + " 2>/dev/null",
            dir.path());
        ASSERT_EQ(saved.status, 0) << saved.output;
    }
    // The re-saved folder takes the place of out, so the import reads only tiled's versions.
    fs::remove_all(dir / "out");
    fs::rename(dir / "resaved", dir / "out");
    expect_unedited_round_trip(dir.path(), "re-saved by tiled");
}

TEST(TiledImportFolder, MissingFilesKeepTheirMapsAndNoFileIsRefused) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    export_maps(dir.path(), {});
    game g;
    load_game(dir / "game.fdi", &g);
    // Only Legends' town is read with --map; the others may hold anything.
    write_file_bytes(dir / "out" / (stem_of(2) + ".tmx"), {'x'});
    // Only row 1 is chosen. The broken row 2 file still gives status 0, and verbose prints only
    // row 1's unchanged line.
    import_run run = import_folder(dir / "out", &g, 1u << 1, true);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, stem_of(1) + ".tmx: no change\n");
    fs::create_directories(dir / "empty");
    // An empty folder is refused with -1 and a line naming the folder.
    run = import_folder(dir / "empty", &g);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, "error: no map file (u2.NAME.tmx, as --export-tiled writes them) in '" +
                              (dir / "empty").string() + "'\n");
}

// Problems of several files: every one reported, at most 20 lines, nothing changed.
TEST(TiledImportFolder, ProblemsOfEveryFileAreReportedUpToTwentyLines) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    export_maps(dir.path(), {});
    // "<x/>" is well-formed XML but holds no map, so row 3 adds one problem.
    write_file_bytes(dir / "out" / (stem_of(3) + ".tmx"), {'<', 'x', '/', '>'});
    // Sets cells x = 0 to 29 of row 0 of row 1's ground layer to gid 101. The ground tileset
    // starts at gid 1, so that is tile 100, a shore tile in the wrong layer.
    for (int x = 0; x < 30; ++x) {
        const command_result edited =
            run_command("python3 " + shell_quote(edit_script) + " " +
                            shell_quote("out/" + stem_of(1) + ".tmx") + " cell,ground," +
                            std::to_string(x) + ",0,101",
                        dir.path());
        ASSERT_EQ(edited.status, 0) << edited.output;
    }
    game g;
    load_game(dir / "game.fdi", &g);
    const std::vector<uint8_t> map_before = g.map_bytes;
    const import_run run = import_folder(dir / "out", &g);
    EXPECT_EQ(run.status, -1);
    std::istringstream lines(run.output);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    // Nineteen problem lines plus the summary line. 19 + 12 = 31, which is the 30 ground cells
    // plus row 3's file. Row 1's cells come first, in x order.
    ASSERT_EQ(printed.size(), 20u) << run.output;
    EXPECT_EQ(printed[0], "error: " + stem_of(1) +
                              ".tmx: layer 'ground' cell (0, 0): shore tile 100 (shores go in the "
                              "shores layer)");
    EXPECT_EQ(printed[19], "error: and 12 more problems");
    EXPECT_EQ(printed[18], "error: " + stem_of(1) +
                               ".tmx: layer 'ground' cell (18, 0): shore tile 100 (shores go in "
                               "the shores layer)");
    // A refused import leaves the map buffer untouched, even for the files that had no problem.
    EXPECT_TRUE(g.map_bytes == map_before);
}

void edit(const fs::path& dir, int row, const std::vector<std::string>& edits) {
    std::string command =
        "python3 " + shell_quote(edit_script) + " " + shell_quote("out/" + stem_of(row) + ".tmx");
    for (const std::string& e : edits) command += " " + e;
    const command_result run = run_command(command, dir);
    ASSERT_EQ(run.status, 0) << run.output;
}

// Turns a grid index into its column and row. For example, 195 gives "cell,ground,3,3,gid".
std::string cell_edit(const char* layer, int index, uint32_t gid) {
    return std::string("cell,") + layer + "," + std::to_string(index % 64) + "," +
           std::to_string(index / 64) + "," + std::to_string(gid);
}

// Edits on a town, a world map and a planet map, as a user makes them in the editor; the maps
// drawn from the saved image are what tmxrasterizer draws of the edited files, and the game
// files mcopy extracts from it differ from the input's in exactly the edited bytes.
TEST(TiledImportFolder, EditedMapsAreWhatTiledShows) {
    if (!have_program("python3") || python_with_pillow().empty() ||
        !have_program("tmxrasterizer") || !have_program("mcopy"))
        GTEST_SKIP() << "needs Python with Pillow, tmxrasterizer and mcopy";
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    export_maps(dir.path(), {});
    game g;
    load_game(dir / "game.fdi", &g);
    // These lists collect the file offsets that each edit must change. They are compared at the
    // end with what actually changed.
    std::vector<size_t> map_changed;
    std::vector<size_t> heap_changed;

    // Legends: a cell changed, a shore added on plain ground and one removed.
    constexpr int legends = 0;
    const map_record& world = g.records[legends];
    int plain = -1;
    int shore = -1;
    // The search starts at index 200 and keeps the first plain cell (tile 0) and the first shore
    // cell (tiles 100 to 114) that it finds.
    for (int i = 200; i < map_grid_size && (plain < 0 || shore < 0); ++i) {
        if (world.tiles[i] == 0 && plain < 0)
            plain = i;
        if (world.tiles[i] >= 100 && world.tiles[i] <= 114 && shore < 0)
            shore = i;
    }
    ASSERT_GE(plain, 0);
    ASSERT_GE(shore, 0);
    // The ground edit goes to 201, or to 202 when the plain cell is 201. The shore added on the
    // plain cell then changes a different byte, and no offset is listed twice.
    const int world_cell = plain == 201 ? 202 : 201;
    // The cell must not already hold tile 30, or the edit would change no byte.
    ASSERT_NE(world.tiles[world_cell], 30);
    // Gid 1 + 30 is ground tile 30. The overlay tileset starts at 161, so 161 + 107 is overlay
    // tile 107. Gid 0 clears the shore cell.
    edit(dir.path(), legends,
         {cell_edit("ground", world_cell, 1 + 30), cell_edit("shores", plain, 161 + 107),
          cell_edit("shores", shore, 0)});
    for (const int i : {world_cell, plain, shore})
        map_changed.push_back(static_cast<size_t>(map_catalogue[legends].map_offset + i));

    // A town: a cell changed; figures moved, retiled, copied, deleted and one added.
    constexpr int town = 1;
    const map_record& place = g.records[town];
    std::vector<int> slots;
    // A slot holds a figure when its tile byte is nonzero. At least four are needed for the four
    // figure edits.
    for (int slot = 0; slot < npc_entry_count; ++slot) {
        if (place.npcs[slot * npc_entry_size + npc_entry_tile] != 0)
            slots.push_back(slot);
    }
    ASSERT_GE(slots.size(), 4u);
    // empty_slot is the first slot whose tile byte is 0, and second_empty is the next one after
    // it.
    int empty_slot = 0;
    while (place.npcs[empty_slot * npc_entry_size + npc_entry_tile] != 0) ++empty_slot;
    int second_empty = empty_slot + 1;
    while (place.npcs[second_empty * npc_entry_size + npc_entry_tile] != 0) ++second_empty;
    const std::string s0 = std::to_string(slots[0]);
    ASSERT_NE(place.tiles[64 * 3 + 3], 31);
    edit(dir.path(), town,
         {cell_edit("ground", 64 * 3 + 3, 1 + 31), "move," + s0 + ",40,41",
          "retile," + std::to_string(slots[1]) + "," + std::to_string(161 + 61),
          "delete," + std::to_string(slots[2]), "copy," + std::to_string(slots[3]) + ",42,43",
          "add," + std::to_string(161 + 62) + ",44,45"});
    map_changed.push_back(static_cast<size_t>(map_catalogue[town].map_offset + 64 * 3 + 3));
    const auto entry_byte = [&](int slot, int offset) {
        return static_cast<size_t>(map_catalogue[town].heap_offset + slot * npc_entry_size +
                                   offset);
    };
    // The move to (40, 41) changes the moved figure's x and y bytes.
    for (const int offset : {npc_entry_x, npc_entry_y})
        heap_changed.push_back(entry_byte(slots[0], offset));
    heap_changed.push_back(entry_byte(slots[1], npc_entry_tile));
    // The deleted slot is the lowest empty one now: the copy goes there, the new figure into
    // the lowest empty slot of the input.
    const int copy_slot = std::min(slots[2], empty_slot);
    const int new_slot = slots[2] < empty_slot ? empty_slot : second_empty;
    // Only bytes whose value differs from the input count, because a byte written with its old
    // value does not show in the comparison.
    for (int offset = 0; offset < npc_entry_size; ++offset) {
        const uint8_t* copied = place.npcs + slots[3] * npc_entry_size;
        const uint8_t* before = place.npcs + copy_slot * npc_entry_size;
        const uint8_t after = offset == npc_entry_x   ? 42
                              : offset == npc_entry_y ? 43
                                                      : copied[offset];
        if (after != before[offset])
            heap_changed.push_back(entry_byte(copy_slot, offset));
        // The added figure expects x 44, y 45, tile byte 62 from gid 161 + 62, and zero in every
        // other byte.
        const uint8_t fresh = offset == npc_entry_x      ? 44
                              : offset == npc_entry_y    ? 45
                              : offset == npc_entry_tile ? 62
                                                         : 0;
        if (fresh != place.npcs[new_slot * npc_entry_size + offset])
            heap_changed.push_back(entry_byte(new_slot, offset));
    }

    // A planet map: a cell showing the planet's tile base + 5 stores 5.
    constexpr int planet_town = 26;
    // Ground gid 1 + base + 5 must be stored as byte 5. With a base of 40, for example, gid 46
    // stores 5. The cell is (1, 1).
    const int base = map_catalogue[planet_town].tile_base;
    ASSERT_NE(g.records[planet_town].tiles[64 + 1], 5);
    edit(dir.path(), planet_town,
         {cell_edit("ground", 64 + 1, 1 + static_cast<uint32_t>(base) + 5)});
    map_changed.push_back(static_cast<size_t>(map_catalogue[planet_town].map_offset + 64 + 1));

    const std::vector<uint8_t> map_before = g.map_bytes;
    const std::vector<uint8_t> heap_before = g.heap_bytes;
    // The full program run: import, then write the new image to saved.fdi, with verbose printing
    // each file's summary.
    const command_result run = run_vornakest(
        {"-d", "game.fdi", "--import-tiled", "out", "--save-disk", "saved.fdi", "--verbose"},
        dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    // "2 figures added" counts the copy and the new figure together.
    EXPECT_NE(run.output.find(stem_of(town) + ".tmx: 1 cell, 1 figure moved, 1 figure retiled, 2 "
                                              "figures added, 1 figure deleted\n"),
              std::string::npos)
        << run.output;

    // The files as mcopy reads them from the saved image.
    for (const char* name : {"MAP.DAT", "HEAP.DAT"}) {
        const command_result copied = run_command(
            std::string("MTOOLS_SKIP_CHECK=1 mcopy -n -i saved.fdi@@4096 ::") + name + " " + name,
            dir.path());
        ASSERT_EQ(copied.status, 0) << copied.output;
    }
    // Lists the offsets where the two buffers differ, up to the shorter length.
    const auto changed_offsets = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        std::vector<size_t> at;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] != b[i])
                at.push_back(i);
        }
        return at;
    };
    // The offsets were collected in edit order and must be sorted before comparing them with the
    // ascending list from changed_offsets.
    std::sort(map_changed.begin(), map_changed.end());
    std::sort(heap_changed.begin(), heap_changed.end());
    EXPECT_EQ(changed_offsets(map_before, read_file_bytes(dir / "MAP.DAT")), map_changed);
    EXPECT_EQ(changed_offsets(heap_before, read_file_bytes(dir / "HEAP.DAT")), heap_changed);

    // Drawn from the saved image and by tmxrasterizer from the edited files.
    fs::create_directories(dir / "drawn");
    // Draws maps 0, 1 and 26 from the saved image into drawn.
    const command_result drawn = run_vornakest(
        {"-d", "saved.fdi", "--output-dir", "drawn", "--map", "0", "--map", "1", "--map", "26"},
        dir.path());
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    std::string pairs;
    for (const int row : {legends, town, planet_town}) {
        // Each pair names tmxrasterizer's picture of the edited file next to the program's own
        // drawing of the same map.
        const command_result rendered =
            run_command("QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing " +
                            shell_quote("out/" + stem_of(row) + ".tmx") + " rendered" +
                            std::to_string(row) + ".png 2>/dev/null",
                        dir.path());
        ASSERT_EQ(rendered.status, 0) << rendered.output;
        pairs += " rendered" + std::to_string(row) + ".png " +
                 shell_quote("drawn/" + std::string(map_catalogue[row].file_name)) + " 000000";
    }
    const command_result compared = run_command(
        shell_quote(python_with_pillow()) + " " + shell_quote(compare_script) + " compare" + pairs,
        dir.path());
    ASSERT_EQ(compared.status, 0) << compared.output;
    std::istringstream lines(compared.output);
    for (const int row : {legends, town, planet_town}) {
        std::string width, height, clear, partial, different, box;
        // The script prints six whitespace-separated fields per map, in pair order.
        lines >> width >> height >> clear >> partial >> different >> box;
        // Both pictures must be 2048 by 2048.
        EXPECT_EQ(width + " " + height, "2048 2048") << row;
        // No pixel may differ. The box is printed only to locate a difference if one appears.
        EXPECT_EQ(different, "0") << stem_of(row) << " differs in " << box;
    }
}

// The whole run: an unedited export imported into --save-disk's image gives the input image
// byte for byte, on the demo disk and on an mtools image whose game files are fragmented and
// named in lower case.
TEST(TiledImportFolder, SaveDiskOfAnUneditedExportIsTheInputImage) {
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    std::vector<std::string> images = {"demo.fdi"};
    if (have_program("mkfs.fat") && have_program("mcopy") && have_program("mdel")) {
        // Builds an empty FAT12 volume in raw.img and 3000 random bytes to use as padding.
        // MTOOLS_SKIP_CHECK is exported for every mtools command that follows.
        std::string command =
            "mkfs.fat -C -F 12 -S 512 -s 2 -R 1 -f 2 -r 112 -g 2/9 -M 0xF9 raw.img 720 "
            ">/dev/null && head -c 3000 /dev/urandom > pad && export MTOOLS_SKIP_CHECK=1";
        const std::vector<fat12_file> files = build_game_files(game_cells{});
        // A small file before each game file, deleted before the next game file is copied,
        // which fills its hole first and goes on behind the next small file: fragmented.
        for (size_t i = 0; i < files.size(); ++i) {
            // The game files are written to the volume under lower-case names.
            std::string lower = files[i].name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            write_file_bytes(dir / lower, files[i].data);
            // Each padding file is copied, then the one before it is deleted, then the game file
            // is copied. The game file fills the freed hole first and continues after the new
            // padding file, so it is split.
            command += " && mcopy -i raw.img pad ::pad" + std::to_string(i);
            if (i > 0)
                command += " && mdel -i raw.img ::pad" + std::to_string(i - 1);
            command += " && mcopy -i raw.img " + lower + " ::" + lower;
        }
        // Puts 4096 random bytes in front of the volume, matching the offset that load_game and
        // the import use.
        command += " && head -c 4096 /dev/urandom > game.fdi && cat raw.img >> game.fdi";
        const command_result made = run_command(command, dir.path());
        ASSERT_EQ(made.status, 0) << made.output;
        images.push_back("game.fdi");
    }
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        fs::remove_all(dir / "out");
        const command_result exported = run_vornakest(
            {"-d", image, "--export-tiled", "--no-maps", "--output-dir", "out"}, dir.path());
        ASSERT_EQ(exported.status, 0) << exported.output;
        // --overwrite is needed because saved.fdi remains from the previous image.
        const command_result saved = run_vornakest(
            {"-d", image, "--import-tiled", "out", "--save-disk", "saved.fdi", "--overwrite"},
            dir.path());
        ASSERT_EQ(saved.status, 0) << saved.output;
        EXPECT_EQ(saved.output, "");
        // The whole file must match, including the random prefix and the sectors outside the game
        // files.
        EXPECT_TRUE(read_file_bytes(dir / "saved.fdi") == read_file_bytes(dir / image));
    }
}

// A refused import: the problems, then the run's line, exit status 1, no image written.
TEST(TiledImportFolder, RefusedImportWritesNoImage) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    export_maps(dir.path(), {});
    const std::string name = stem_of(1) + ".tmx";
    std::string text;
    {
        const std::vector<uint8_t> bytes = read_file_bytes(dir / "out" / name);
        text.assign(bytes.begin(), bytes.end());
    }
    // Every csv layer of row 1's file is now declared as zstd-compressed base64. Both of its
    // layers, ground and shores, are then reported.
    text = replace_all(text, "encoding=\"csv\"", "encoding=\"base64\" compression=\"zstd\"");
    write_file_bytes(dir / "out" / name, std::vector<uint8_t>(text.begin(), text.end()));
    const command_result run = run_vornakest(
        {"-d", "game.fdi", "--import-tiled", "out", "--save-disk", "saved.fdi"}, dir.path());
    // A refused import exits with status 1, and the last line names the folder.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "error: " + name +
                              ": layer 'ground': data compressed with zstd, which this program "
                              "does not read\nerror: " +
                              name +
                              ": layer 'shores': data compressed with zstd, which this program "
                              "does not read\nerror: import Tiled maps from 'out'\n");
    EXPECT_FALSE(fs::exists(dir / "saved.fdi"));
    // --import-tiled without --save-disk is refused before any import.
    const command_result alone =
        run_vornakest({"-d", "game.fdi", "--import-tiled", "out"}, dir.path());
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.output,
              "error: --import-tiled needs --save-disk PATH: the maps go into a new image\n");
}

}  // namespace
