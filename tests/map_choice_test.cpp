// Choosing maps with --map, writing only the exports with --no-maps, the overwrite question
// for the Tiled files, and the README numbering the maps as --list does.
#include "driver/map_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Collects only the names of the entries directly inside the folder, with no subfolders. Because
// it returns a set, comparing two results ignores the order in which the directory is listed.
std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

// Swaps everything after the last dot for ".tmx", so "u2.Legends.bmp" becomes "u2.Legends.tmx". A
// name with no dot keeps all of its text, because rfind then returns npos, and only gets the
// suffix added.
std::string tmx_name(const map_entry& entry) {
    const std::string name = entry.file_name;
    return name.substr(0, name.rfind('.')) + ".tmx";
}

// These are the four tileset files that a Tiled export writes ahead of any map's .tmx. The -M case
// below expects only the tiles pair.
const std::set<std::string> tilesets = {"u2.tiles.png", "u2.tiles.tsx", "u2.overlays.png",
                                        "u2.overlays.tsx"};

// Builds the set of .tmx names expected when the Tiled export covers the whole catalogue.
std::set<std::string> every_tmx() {
    std::set<std::string> names;
    for (const map_entry& entry : map_catalogue) names.insert(tmx_name(entry));
    return names;
}

// Takes the first set by value, so each caller gets a fresh union and no set is changed.
std::set<std::string> joined(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Describes one command line and everything it should leave behind: the exit status, the full
// printed text, and the exact contents of "out".
struct run_case {
    std::vector<std::string> arguments;  // after "--output-dir out"
    int status;
    std::string output;
    std::set<std::string> files;  // what "out" holds afterwards
};

// Runs each case on the demo disk; the cases with --export-tiled only where the build writes
// Tiled files.
void expect_runs(const std::vector<run_case>& cases) {
    // One scratch folder and one demo disk serve every case in the call. Only "out" is reset
    // between cases.
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    // Asked once before the loop, because every case depends on the same build.
    const bool tiled = build_writes_tiled_files();
    for (const run_case& c : cases) {
        std::string what;
        // Puts each argument in brackets, so the trace shows where arguments begin and end. An
        // empty argument shows up as "[]".
        for (const std::string& argument : c.arguments) what += " [" + argument + "]";
        SCOPED_TRACE(what);
        // Cases that need Tiled files are skipped when the build cannot write them, rather than
        // failing.
        if (!tiled && std::count(c.arguments.begin(), c.arguments.end(), "--export-tiled") != 0)
            continue;
        // Emptying and re-creating "out" keeps files from an earlier case out of this case's
        // check. A refused run must therefore leave the set empty.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        // The relative "out" resolves against the scratch folder, because the command runs with
        // that folder as its working directory.
        std::vector<std::string> arguments = {"--output-dir", "out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const command_result result = run_vornakest(arguments, dir.path());
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(files_in(dir / "out"), c.files);
    }
}

// Maps can be picked by row, base name, file name or title, in any case. The verbose "wrote" lines
// come out in catalogue order, not argument order: "Pluto" is given before "LEGENDS", yet Legends
// (row 0) is written first. Without --verbose a successful run prints nothing.
TEST(MapChoice, ChosenMapsAreWrittenInCatalogueOrder) {
    expect_runs({
        {{"-d", "game.fdi", "--map", "3", "--verbose"},
         0,
         "wrote 'out/u2.Pangea.Baradin's_Town.bmp'\n",
         {"u2.Pangea.Baradin's_Town.bmp"}},
        {{"-d", "game.fdi", "--map", "bc.towne_LINDA"}, 0, "", {"u2.BC.Towne_Linda.bmp"}},
        // File names as --list prints them, and titles, in any case.
        {{"-d", "game.fdi", "--map", "U2.X.OZY'S_PALACE.TMX", "--map", "b.c. towne linda", "--map",
          "u2.Mars.png"},
         0,
         "",
         {"u2.BC.Towne_Linda.bmp", "u2.Mars.bmp", "u2.X.Ozy's_Palace.bmp"}},
        {{"-d", "game.fdi", "--map", "Pluto", "--map", "LEGENDS", "--verbose"},
         0,
         "wrote 'out/u2.Legends.bmp'\nwrote 'out/u2.Pluto.bmp'\n",
         {"u2.Legends.bmp", "u2.Pluto.bmp"}},
        // The same map by name and by row, with its Tiled file written before its picture.
        {{"-d", "game.fdi", "--map", "legends.minax's_castle", "--map", "1", "--export-tiled",
          "--verbose"},
         0,
         "wrote 'out/u2.tiles.png'\nwrote 'out/u2.tiles.tsx'\nwrote 'out/u2.overlays.png'\n"
         "wrote 'out/u2.overlays.tsx'\nwrote 'out/u2.Legends.Minax's_Castle.tmx'\n"
         "wrote 'out/u2.Legends.Minax's_Castle.bmp'\n",
         joined(tilesets, {"u2.Legends.Minax's_Castle.tmx", "u2.Legends.Minax's_Castle.bmp"})},
    });
}

// "missing.fdi" does not exist, so a single error line and status 1 prove the choice was checked
// before the disk was opened. Values the cases reject: a bare map name without its "Legends."
// prefix, a ".gif" name, an empty name even next to a valid one, and rows outside 0 to 30.
// "18446744073709551617" is 2^64 + 1. It must be reported as too large instead of wrapping round
// to row 1.
TEST(MapChoice, WrongChoicesAreRefusedBeforeTheDiskIsRead) {
    // The disk image does not exist: each line is the only one printed.
    const std::string names = "; --list shows the maps' rows and names\n";
    // The 31 catalogue rows run from 0 to 30.
    const std::string rows = "; --list shows rows 0 to 30\n";
    expect_runs({
        {{"-d", "missing.fdi", "--map", "Atlantis"},
         1,
         "error: unknown map 'Atlantis'" + names,
         {}},
        {{"-d", "missing.fdi", "--map", "Minax's_Castle"},
         1,
         "error: unknown map 'Minax's_Castle'" + names,
         {}},
        {{"-d", "missing.fdi", "--map", "u2.Legends.gif"},
         1,
         "error: unknown map 'u2.Legends.gif'" + names,
         {}},
        {{"-d", "missing.fdi", "--map", "Legend"},
         1,
         "error: unknown map 'Legend'; did you mean 'Legends'? --list shows the maps' rows and "
         "names\n",
         {}},
        {{"-d", "missing.fdi", "--map", "Legends", "--map", ""},
         1,
         "error: empty map name" + names,
         {}},
        {{"-d", "missing.fdi", "--map", "-1"}, 1, "error: map row '-1' is negative" + rows, {}},
        {{"-d", "missing.fdi", "--map", "31"}, 1, "error: map row '31' is too large" + rows, {}},
        {{"-d", "missing.fdi", "--map", "18446744073709551617"},
         1,
         "error: map row '18446744073709551617' is too large" + rows,
         {}},
        {{"-d", "missing.fdi", "--map"}, 1, "error: no map row or name\n", {}},
        {{"-d", "missing.fdi", "--no-maps"},
         1,
         "error: --no-maps writes nothing without --export-sheets or --export-tiled\n",
         {}},
    });
}

// Every name of every map: its base name, its file names and its title, in any case.
TEST(MapChoice, EveryMapIsFoundByEachOfItsNames) {
    // For row 0, file "u2.Legends.bmp" gives stem "u2.Legends". stem.substr(3) then drops the
    // "u2." and leaves "Legends".
    for (int row = 0; row < map_count; ++row) {
        const std::string file = map_catalogue[row].file_name;
        const std::string stem = file.substr(0, file.rfind('.'));
        std::string upper_title = map_catalogue[row].title;
        for (char& c : upper_title) c = static_cast<char>(std::toupper(c));
        // Six spellings are tried for each row: the base name, the .bmp file name, the .png name,
        // an upper-case .TMX name, the title, and the title in capitals.
        for (const std::string& name : {stem.substr(3), file, stem + ".png", stem + ".TMX",
                                        std::string(map_catalogue[row].title), upper_title}) {
            // Starting at -2, which is neither a row nor the -1 failure value, exposes a call that
            // never assigns.
            int found = -2;
            // A successful lookup must print nothing. Any text it prints is captured and shown
            // beside a failed check.
            const std::string output = capture_stdout([&] { found = find_map_row(name.c_str()); });
            EXPECT_EQ(found, row) << name << output;
            EXPECT_EQ(output, "") << name;
        }
    }
}

// A value that names no map: the nearest names within three edits, at most two, in catalogue
// order; none when no name is that near.
TEST(MapChoice, UnknownNamesGetTheNearestNamesSuggested) {
    const std::string tail = " --list shows the maps' rows and names\n";
    // Each case expects up to two suggestions, listed in catalogue order. "BD" is one edit from
    // both "BC" and "AD". "u2.Legend.bmp" is matched on its base name once the prefix and
    // extension are stripped. "Legendsxxxx" is four edits from "Legends", so nothing is suggested.
    const std::pair<const char*, std::string> cases[] = {
        {"Legend", "did you mean 'Legends'?"},
        {"LEGENDZ", "did you mean 'Legends'?"},
        {"u2.Legend.bmp", "did you mean 'Legends'?"},
        {"pluto tomersville", "did you mean 'Pluto.Tommersville'?"},
        {"Marz", "did you mean 'Mars'?"},  // not the short names three edits away
        {"BD", "did you mean 'BC' or 'AD'?"},
        {"Y", "did you mean 'X'?"},
        {"Neptun.Computer_Cam", "did you mean 'Neptune.Computer_Camp'?"},
        {"Atlantis", ""},
        {"Legends.Minax", ""},
        {"Legendsxxxx", ""},  // four edits
    };
    for (const auto& [value, suggestion] : cases) {
        int found = 0;
        const std::string output = capture_stdout([&] { found = find_map_row(value); });
        // An unknown name always returns -1.
        EXPECT_EQ(found, -1) << value;
        // With no suggestion, the ';' runs straight into the tail's leading space. That gives
        // "error: unknown map 'Atlantis'; --list shows the maps' rows and names".
        EXPECT_EQ(output, "error: unknown map '" + std::string(value) + "';" +
                              (suggestion.empty() ? "" : " " + suggestion) + tail);
    }
}

// With --png, the listing changes only the extension of each map's file name.
TEST(MapChoice, ListWithPngShowsThePngNames) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    const command_result bmp = run_vornakest({"-d", "game.fdi", "--list"}, dir.path());
    const command_result png = run_vornakest({"-d", "game.fdi", "--list", "--png"}, dir.path());
    ASSERT_EQ(png.status, 0);
    for (const map_entry& entry : map_catalogue) {
        const std::string name = entry.file_name;
        // Drops the last four characters, ".bmp", so "u2.Mars.bmp" becomes "u2.Mars.png".
        const std::string png_name = name.substr(0, name.size() - 4) + ".png";
        // The spaces on either side make the match a whole column entry, not part of a longer
        // name.
        EXPECT_NE(png.output.find(" " + png_name + " "), std::string::npos) << png_name;
        EXPECT_EQ(png.output.find(name), std::string::npos) << name;
    }
    // Otherwise the same listing.
    EXPECT_EQ(replace_all(png.output, ".png ", ".bmp "), bmp.output);
}

// With --no-maps, only the requested exports are written and no map bitmap appears. The last case
// sets the order: sheets first, then the tilesets, then the chosen map's .tmx. Mercury gets no
// .bmp even though --map names it.
TEST(MapChoice, NoMapsWritesOnlyTheExports) {
    expect_runs({
        {{"-d", "game.fdi", "--no-maps", "--export-sheets"},
         0,
         "",
         {"u2.shapes.bmp", "u2.masks.bmp"}},
        // Without a mask: the opaque tileset only.
        {{"-d", "game.fdi", "--no-maps", "--export-tiled", "-M"},
         0,
         "",
         joined({"u2.tiles.png", "u2.tiles.tsx"}, every_tmx())},
        {{"-d", "game.fdi", "--no-maps", "--export-tiled"}, 0, "", joined(tilesets, every_tmx())},
        {{"-d", "game.fdi", "--export-tiled", "--no-maps", "--export-sheets", "--map", "mercury",
          "--verbose"},
         0,
         "wrote 'out/u2.shapes.bmp'\nwrote 'out/u2.masks.bmp'\nwrote 'out/u2.tiles.png'\n"
         "wrote 'out/u2.tiles.tsx'\nwrote 'out/u2.overlays.png'\nwrote 'out/u2.overlays.tsx'\n"
         "wrote 'out/u2.Mercury.tmx'\n",
         joined(tilesets, {"u2.shapes.bmp", "u2.masks.bmp", "u2.Mercury.tmx"})},
    });
}

// Only the Tiled files are checked here. Each case leaves exactly one of them in place beforehand
// and feeds the given text to standard input as the answers.
TEST(MapChoice, TiledFilesAskBeforeReplacing) {
    if (!build_writes_tiled_files())
        GTEST_SKIP() << "this build writes no Tiled files (no libxml2 or libpng)";
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    const std::vector<std::string> export_legends = {"-d",        "game.fdi", "--export-tiled",
                                                     "--no-maps", "--map",    "Legends"};
    // Three bytes that no real export produces, so a replaced file always differs from them.
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    struct question_case {
        const char* existing;  // the one file there before the run
        std::string answers;
        int status;
        std::string output;
        bool kept;  // the existing file kept its bytes
    };
    // "n" declines, and the error ends the run with status 1. An empty input (end of file) prints
    // a newline after the prompt and also fails. In "x y", the "x" is skipped without asking again
    // and "y" accepts, so the file is replaced and the run succeeds.
    const question_case cases[] = {
        {"u2.tiles.png", "n", 1,
         "'u2.tiles.png' already exists\noverwrite ? (Y or N): "
         "error: write Tiled file 'u2.tiles.png'\n",
         true},
        {"u2.overlays.tsx", "", 1,
         "'u2.overlays.tsx' already exists\noverwrite ? (Y or N): \n"
         "error: write Tiled file 'u2.overlays.tsx'\n",
         true},
        {"u2.Legends.tmx", "x y", 0,
         "'u2.Legends.tmx' already exists\noverwrite ? (Y or N): ", false},
    };
    for (const question_case& c : cases) {
        SCOPED_TRACE(c.existing);
        // Removes all five output files before each case. Otherwise files written by an earlier
        // run, such as the .tmx from the "x y" case, would raise questions this case does not
        // expect.
        for (const char* name : {"u2.tiles.png", "u2.tiles.tsx", "u2.overlays.png",
                                 "u2.overlays.tsx", "u2.Legends.tmx"})
            fs::remove(dir / name);
        write_file_bytes(dir / c.existing, old);
        const command_result result = run_vornakest(export_legends, dir.path(), c.answers);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(read_file_bytes(dir / c.existing) == old, c.kept);
    }
    // With --overwrite nothing is asked.
    const std::vector<uint8_t> tmx = read_file_bytes(dir / "u2.Legends.tmx");
    std::vector<std::string> again = export_legends;
    again.push_back("--overwrite");
    const command_result result = run_vornakest(again, dir.path());
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file_bytes(dir / "u2.Legends.tmx"), tmx);
}

// The README's table of output files numbers the maps as --list does, which --map takes.
TEST(MapChoice, ReadmeNumbersTheMapsAsListDoes) {
    // README.md is read from the source folder through the SOURCE_DIR macro, not from the build
    // folder.
    std::ifstream readme(std::string(SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.good());
    // Matches a table line such as "  3  u2.Pangea.Baradin's_Town.bmp": optional leading spaces, a
    // number, spaces, then a "u2." name ending in ".bmp" with no spaces in it.
    const std::regex table_row(R"(^\s*(\d+)\s+(u2\.\S+\.bmp)$)");
    std::vector<std::pair<int, std::string>> rows;
    for (std::string line; std::getline(readme, line);) {
        std::smatch match;
        if (std::regex_match(line, match, table_row))
            rows.emplace_back(std::stoi(match[1]), match[2]);
    }
    // The README must have exactly one table row for each catalogue entry.
    ASSERT_EQ(rows.size(), static_cast<size_t>(map_count));

    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    const command_result listed = run_vornakest({"-d", "game.fdi", "--list"}, dir.path());
    ASSERT_EQ(listed.status, 0);
    for (const auto& [row, name] : rows) {
        char line[80];
        // Rebuilds a whole --list line: the row right-aligned in three places, the name padded to
        // 32, then the title. The newline on each side keeps the match from starting or ending
        // inside another line.
        std::snprintf(line, sizeof line, "\n%3d  %-32s  %s\n", row, name.c_str(),
                      map_catalogue[row].title);
        EXPECT_NE(listed.output.find(line), std::string::npos) << line;
    }
}

}  // namespace
