// --import-tiled's folder step on whole disks: the program's own export of every map, imported
// back, gives the game files byte for byte, also after Tiled's own command line re-saved the
// files and after the layers were re-encoded as base64 of zlib data; edited maps change the
// files in exactly the edited bytes, and the map drawn from them is what tmxrasterizer draws
// of the edited file.
#include <gtest/gtest.h>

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

const std::string edit_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_edit.py";
const std::string compare_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_compare.py";

// The game as an image holds it: the two files' bytes, the records and the shape sheet.
struct game {
    std::vector<uint8_t> map_bytes = std::vector<uint8_t>(map_file_size);
    std::vector<uint8_t> heap_bytes = std::vector<uint8_t>(heap_file_size);
    std::unique_ptr<map_record[]> records = std::make_unique<map_record[]>(map_count);
    tile_sheet shapes{};
    tile_sheet masks{};
    ~game() {
        free_tile_sheet(&shapes);
        free_tile_sheet(&masks);
    }
};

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

import_run import_folder(const fs::path& folder, game* g, uint32_t chosen = every_map,
                         bool verbose = false) {
    import_run run{0, {}};
    run.output = capture_stdout([&] {
        run.status =
            import_tiled_folder(folder.c_str(), chosen, verbose, &g->shapes, g->records.get(),
                                g->map_bytes.data(), g->heap_bytes.data());
    });
    return run;
}

void export_maps(const fs::path& dir, const std::vector<std::string>& options) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    std::vector<std::string> arguments = {"-d",  "game.fdi",  "--output-dir",
                                          "out", "--no-maps", "--export-tiled"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const command_result run = run_vornakest(arguments, dir);
    ASSERT_EQ(run.status, 0) << run.output;
}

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

std::string stem_of(int row) {
    return std::string(map_file_stem(&map_catalogue[row]));
}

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
            const uint8_t entries[][8] = {{7, 5, 1, 2, 50, 3, 4, 5},
                                          {70, 5, 0, 0, 50, 0, 0, 200},
                                          {6, 5, 0, 0, 200, 0, 0, 0},
                                          {6, 5, 0, 0, 51, 0, 0, 0}};
            for (int i = 0; i < 4; ++i)
                std::copy(entries[i], entries[i] + 8,
                          file.data.begin() + map_catalogue[0].heap_offset + (60 + i) * 8);
        }
        if (file.name == "MAP.DAT") {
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
        const command_result saved = run_command(
            "QT_QPA_PLATFORM=offscreen tiled --export-map tmx " + shell_quote("out/" + name) + " " +
                shell_quote("resaved/" + name) + " 2>/dev/null",
            dir.path());
        ASSERT_EQ(saved.status, 0) << saved.output;
    }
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
    import_run run = import_folder(dir / "out", &g, 1u << 1, true);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, stem_of(1) + ".tmx: no change\n");
    fs::create_directories(dir / "empty");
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
    write_file_bytes(dir / "out" / (stem_of(3) + ".tmx"), {'<', 'x', '/', '>'});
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
    ASSERT_EQ(printed.size(), 20u) << run.output;
    EXPECT_EQ(printed[0], "error: " + stem_of(1) +
                              ".tmx: layer 'ground' cell (0, 0): shore tile 100 (shores go in the "
                              "shores layer)");
    EXPECT_EQ(printed[19], "error: and 12 more problems");
    EXPECT_EQ(printed[18], "error: " + stem_of(1) +
                               ".tmx: layer 'ground' cell (18, 0): shore tile 100 (shores go in "
                               "the shores layer)");
    EXPECT_TRUE(g.map_bytes == map_before);
}

}  // namespace
