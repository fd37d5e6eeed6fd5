// Runs with --export-tiled on the demo disk and on an image made by mkfs.fat and mcopy: every
// written Tiled file read back with libxml2 against the map records and the cell decisions,
// the tileset pictures against the sheets of the same run, and the maps drawn by Tiled's own
// tmxrasterizer to exactly the pixels of the map pictures of the same run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_content.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "maps/map_cells.h"
#include "maps/map_data.h"
#include "synthetic_game.h"
#include "test_support.h"
#include "tiled_xml.h"

namespace {

namespace fs = std::filesystem;

const std::string compare_script = std::string(SOURCE_DIR) + "/tests/scripts/tiled_compare.py";
const std::string sheets_script = std::string(SOURCE_DIR) + "/tests/scripts/png_sheets.py";
constexpr int tile_size = 32;  // the disk's tiles, and those of the sheets exported from it

enum class sheet_kind {
    disk,    // the disk's tiles (and mask unless -M)
    user8,   // the exported sheets given back, the shapes as 8 bits with palette entry 0 changed
    user24,  // the exported shapes given back as 24 bits, without a mask
    png,     // the exported shapes saved as PNG by Pillow, with the exported BMP mask
    rgba,    // the exported sheets saved as one RGBA PNG, the mask as alpha, without -m
};

// The colour given to palette entry 0 of the 8-bit sheet: what a base tile without a picture
// then draws, and so the maps' background colour.
constexpr uint32_t user8_entry0 = 0x14c81e;

struct export_case {
    const char* what;
    std::vector<std::string> options;  // drawing options: -t, -n, -N, -M
    sheet_kind sheets;
    std::vector<int> rows;  // the maps chosen with --map, each read back and drawn; empty: all 31
};

// What the files of one run must say, from the case.
struct expectation {
    draw_options options;
    bool mask;
    uint32_t background;
    int tiles_depth;  // bit depth and colour type of u2.tiles.png's header
    int tiles_colour_type;
};

expectation expect_for(const export_case& c) {
    expectation e{};
    bool no_mask = false;
    for (const std::string& option : c.options) {
        e.options.time_doors |= option == "-t";
        e.options.no_npcs |= option == "-n";
        e.options.no_shores |= option == "-N" || option == "-M";
        no_mask |= option == "-M";
    }
    e.mask = c.sheets != sheet_kind::user24 && !no_mask;
    e.background = c.sheets == sheet_kind::user8 ? user8_entry0 : 0;
    // The PNG sheet's depth is set once Pillow has written it.
    e.tiles_depth = c.sheets == sheet_kind::disk ? 4 : 8;
    const bool rgb = c.sheets == sheet_kind::user24 || c.sheets == sheet_kind::rgba;
    e.tiles_colour_type = rgb ? 2 : 3;  // RGB or palette
    return e;
}

std::string hex_colour(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", rgb);
    return text;
}

std::string file_stem(const map_entry& entry) {
    const std::string name = entry.file_name;
    return name.substr(0, name.rfind('.'));
}

uint32_t be32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A PNG's header: width, height, bit depth and colour type.
void expect_png_header(const fs::path& path, uint32_t width, uint32_t height, int depth,
                       int colour_type) {
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    ASSERT_GE(bytes.size(), 26u) << path;
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(be32(bytes, 16), width) << path;
    EXPECT_EQ(be32(bytes, 20), height) << path;
    EXPECT_EQ(bytes[24], depth) << path;
    EXPECT_EQ(bytes[25], colour_type) << path;
}

void expect_tileset_file(const fs::path& path, const std::string& name, const std::string& image) {
    SCOPED_TRACE(path.string());
    const xml_doc doc = read_xml(path);
    ASSERT_NE(doc, nullptr);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(name_of(root), "tileset");
    EXPECT_EQ(attribute(root, "name"), name);
    EXPECT_EQ(attribute(root, "tilewidth"), std::to_string(tile_size));
    EXPECT_EQ(attribute(root, "tileheight"), std::to_string(tile_size));
    EXPECT_EQ(attribute(root, "tilecount"), "160");
    EXPECT_EQ(attribute(root, "columns"), "16");
    ASSERT_EQ(element_names(root), std::vector<std::string>{"image"});
    const xmlNode* picture = elements(root)[0];
    EXPECT_EQ(attribute(picture, "source"), image);
    EXPECT_EQ(attribute(picture, "width"), std::to_string(16 * tile_size));
    EXPECT_EQ(attribute(picture, "height"), std::to_string(10 * tile_size));
}

// What the rasterizer check needs of a map file.
struct map_file_facts {
    bool empty_ground = false;  // a ground cell is empty (its base tile has no picture)
    std::string background;     // the file's background colour, "rrggbb"
};

// Reads one map's .tmx back and checks it against the record and the cell decisions.
void expect_map_file(const fs::path& path, int row, const map_record& record, const expectation& e,
                     map_file_facts* facts) {
    SCOPED_TRACE(path.filename().string());
    const map_entry& entry = map_catalogue[row];
    map_cells cells;
    decide_map_cells(&entry, &record, &e.options, &cells);
    const uint32_t overlay_first = e.mask ? 161 : 1;
    auto overlay_gid = [&](int tile) { return tile == no_tile ? 0 : tile + overlay_first; };

    const xml_doc doc = read_xml(path);
    ASSERT_NE(doc, nullptr);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(name_of(root), "map");
    EXPECT_EQ(attribute(root, "orientation"), "orthogonal");
    EXPECT_EQ(attribute(root, "renderorder"), "right-down");
    EXPECT_EQ(attribute(root, "width"), "64");
    EXPECT_EQ(attribute(root, "height"), "64");
    EXPECT_EQ(attribute(root, "tilewidth"), std::to_string(tile_size));
    EXPECT_EQ(attribute(root, "tileheight"), std::to_string(tile_size));
    EXPECT_EQ(attribute(root, "infinite"), "0");
    const std::string background = attribute(root, "backgroundcolor").value_or("?");
    EXPECT_EQ(background, "#" + hex_colour(e.background));
    facts->background = background.substr(1);

    const auto props = properties(root);
    using property = std::pair<std::string, std::string>;
    EXPECT_EQ(props.size(), 4u);
    EXPECT_EQ(props.at("row"), property("int", std::to_string(row)));
    EXPECT_EQ(props.at("title"), property("", entry.title));
    EXPECT_EQ(props.at("period"), property("int", std::to_string(entry.period)));
    std::string options;
    for (const auto& [set, letter] : {std::pair{e.options.time_doors, " -t"},
                                      {e.options.no_npcs, " -n"},
                                      {e.options.no_shores, " -N"},
                                      {!e.mask, " -M"}}) {
        if (set)
            options += letter;
    }
    EXPECT_EQ(props.at("export options"), property("", options.empty() ? "" : options.substr(1)));

    std::vector<std::pair<std::string, std::string>> tilesets;
    for (const xmlNode* t : elements(root, "tileset")) {
        tilesets.emplace_back(attribute(t, "firstgid").value_or("?"),
                              attribute(t, "source").value_or("?"));
    }
    std::vector<std::pair<std::string, std::string>> expected_tilesets = {{"1", "u2.tiles.tsx"}};
    if (e.mask)
        expected_tilesets.emplace_back("161", "u2.overlays.tsx");
    EXPECT_EQ(tilesets, expected_tilesets);

    // The layers in drawing order, each with its gids.
    std::vector<std::string> expected_names = {"ground"};
    std::vector<std::vector<uint32_t>> expected_gids(1);
    if (!e.options.no_shores)
        expected_names.push_back("shores");
    expected_gids.resize(expected_names.size());
    for (int y = 0; y < map_rows; ++y) {
        for (int x = 0; x < map_columns; ++x) {
            const map_cell& cell = cells.cells[y][x];
            const bool has_picture = cell.base >= 0 && cell.base < 160;
            facts->empty_ground |= !has_picture;
            expected_gids[0].push_back(has_picture ? cell.base + 1 : 0);
            for (size_t l = 1; l < expected_names.size(); ++l) {
                expected_gids[l].push_back(overlay_gid(cell.shore));
            }
        }
    }
    const std::vector<xmlNode*> layers = elements(root, "layer");
    ASSERT_EQ(layers.size(), expected_names.size());
    for (size_t l = 0; l < layers.size(); ++l) {
        EXPECT_EQ(attribute(layers[l], "id"), std::to_string(l + 1));
        EXPECT_EQ(attribute(layers[l], "name"), expected_names[l]);
        EXPECT_EQ(attribute(layers[l], "width"), "64");
        EXPECT_EQ(attribute(layers[l], "height"), "64");
        const std::vector<xmlNode*> data = elements(layers[l], "data");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(attribute(data[0], "encoding"), "csv");
        EXPECT_EQ(parse_csv(text_of(data[0])), expected_gids[l]) << expected_names[l];
    }

    // The NPC table: one object per entry whose tile is not 0, in slot order, shown when the
    // picture draws it: the first entry on its cell, on the grid, with a picture, on a map
    // whose figures are drawn.
    const std::vector<xmlNode*> groups = elements(root, "objectgroup");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(attribute(groups[0], "name"), "npc table");
    EXPECT_EQ(attribute(groups[0], "visible"), std::nullopt);
    EXPECT_EQ(attribute(groups[0], "id"), std::to_string(layers.size() + 1));
    EXPECT_EQ(attribute(root, "nextlayerid"), std::to_string(layers.size() + 2));
    const std::vector<xmlNode*> objects = elements(groups[0], "object");
    size_t next = 0;
    for (int slot = 0; slot < npc_entry_count; ++slot) {
        const uint8_t* bytes = record.npcs + slot * npc_entry_size;
        if (bytes[4] == 0)
            continue;
        ASSERT_LT(next, objects.size()) << "slot " << slot;
        const xmlNode* object = objects[next++];
        const bool has_picture = bytes[4] < 160;
        EXPECT_EQ(attribute(object, "gid"),
                  has_picture ? std::optional<std::string>(std::to_string(bytes[4] + overlay_first))
                              : std::nullopt);
        EXPECT_EQ(attribute(object, "x"), std::to_string(bytes[0] * tile_size));
        EXPECT_EQ(attribute(object, "y"),
                  std::to_string((bytes[1] + (has_picture ? 1 : 0)) * tile_size));
        int first_on_cell = slot;
        for (int earlier = 0; earlier < slot; ++earlier) {
            const uint8_t* other = record.npcs + earlier * npc_entry_size;
            if (other[4] != 0 && other[0] == bytes[0] && other[1] == bytes[1]) {
                first_on_cell = earlier;
                break;
            }
        }
        const bool drawn = cells.figures_shown && first_on_cell == slot && bytes[0] < 64 &&
                           bytes[1] < 64 && has_picture;
        EXPECT_EQ(attribute(object, "visible"),
                  drawn ? std::nullopt : std::optional<std::string>("0"))
            << "slot " << slot;
        const auto fields = properties(object);
        const std::pair<const char*, int> expected_fields[] = {
            {"slot", slot},         {"unused 2", bytes[2]}, {"unused 3", bytes[3]},
            {"unused 5", bytes[5]}, {"unused 6", bytes[6]}, {"unused 7", bytes[7]},
        };
        EXPECT_EQ(fields.size(), std::size(expected_fields));
        for (const auto& [name, value] : expected_fields)
            EXPECT_EQ(fields.at(name), property("int", std::to_string(value))) << name;
    }
    EXPECT_EQ(next, objects.size());
    EXPECT_EQ(attribute(root, "nextobjectid"), std::to_string(objects.size() + 1));
}

// The lines a script printed, one per picture.
std::vector<std::string> script_lines(const std::string& arguments, const fs::path& folder) {
    const command_result run = run_command(
        shell_quote(python_with_pillow()) + " " + shell_quote(compare_script) + arguments, folder);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream text(run.output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The tileset pictures hold the sheets the run exported with --export-sheets: the opaque
// one every pixel, the see-through one with alpha 0 exactly where the mask is white.
void expect_tileset_pictures(const fs::path& out, const expectation& e) {
    const std::vector<std::string> tiles =
        script_lines(" compare u2.tiles.png u2.shapes.bmp 000000", out);
    EXPECT_EQ(tiles, std::vector<std::string>{"512 320 0 0 0 -"});
    if (e.mask) {
        const std::vector<std::string> overlays =
            script_lines(" overlay u2.overlays.png u2.shapes.bmp u2.masks.bmp", out);
        EXPECT_EQ(overlays, std::vector<std::string>{"512 320 0 0 0"});
    }
}

// Draws the chosen maps with tmxrasterizer and compares them, laid over the background colour
// their files give, with the map pictures. tmxrasterizer takes about 0.8 s to write a map as
// PNG and 0.2 s as BMP, which has no alpha: maps whose ground covers every cell are fully
// opaque and go through BMP.
void expect_rendered_like_pictures(const fs::path& out, const std::vector<int>& rows,
                                   const std::vector<map_file_facts>& facts) {
    std::string pairs;
    for (const int row : rows) {
        const std::string rendered =
            "rendered." + std::to_string(row) + (facts[row].empty_ground ? ".png" : ".bmp");
        const std::string tmx = file_stem(map_catalogue[row]) + ".tmx";
        const command_result run =
            run_command("QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing " +
                            shell_quote(tmx) + " " + rendered + " 2>/dev/null",
                        out);
        ASSERT_EQ(run.status, 0) << tmx << "\n" << run.output;
        pairs += " " + rendered + " " + shell_quote(map_catalogue[row].file_name) + " " +
                 shell_quote(facts[row].background);
    }
    const std::vector<std::string> lines = script_lines(" compare" + pairs, out);
    ASSERT_EQ(lines.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::istringstream line(lines[i]);
        std::string width, height, clear, partial, different, box;
        line >> width >> height >> clear >> partial >> different >> box;
        EXPECT_EQ(width + " " + height, "2048 2048") << map_catalogue[rows[i]].file_name;
        EXPECT_EQ(partial, "0") << map_catalogue[rows[i]].file_name;
        EXPECT_EQ(different, "0") << map_catalogue[rows[i]].file_name << " differs in " << box;
    }
}

std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

// One run of the case with --export-tiled and --export-sheets, then every check.
void run_case(const fs::path& folder, const export_case& c, bool render) {
    SCOPED_TRACE(c.what);
    expectation e = expect_for(c);
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    std::vector<std::string> arguments = {"-d",  "game.fdi",       "--output-dir",
                                          "out", "--export-tiled", "--export-sheets"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    std::vector<int> rows = c.rows;
    for (const int row : rows) arguments.insert(arguments.end(), {"--map", std::to_string(row)});
    if (rows.empty()) {
        for (int row = 0; row < map_count; ++row) rows.push_back(row);
    }
    if (c.sheets != sheet_kind::disk) {
        fs::create_directories(folder / "sheets");
        const command_result sheets = run_vornakest({"-d", "game.fdi", "--output-dir", "sheets",
                                                     "--export-sheets", "--no-maps", "--overwrite"},
                                                    folder);
        ASSERT_EQ(sheets.status, 0) << sheets.output;
        // Each kind of sheet made from the exported ones: the conversion, then the options.
        struct sheet_making {
            sheet_kind kind;
            std::string command;
            std::vector<std::string> options;
        };
        const std::string python = shell_quote(python_with_pillow()) + " ";
        const std::string exported = " sheets/u2.shapes.bmp sheets/u2.masks.bmp ";
        const sheet_making makings[] = {
            {sheet_kind::user8,
             python + shell_quote(compare_script) + " sheet8 sheets/u2.shapes.bmp sheets/s.bmp " +
                 hex_colour(user8_entry0),
             {"-s", "sheets/s.bmp", "-m", "sheets/u2.masks.bmp"}},
            {sheet_kind::user24,
             python + shell_quote(compare_script) + " sheet24 sheets/u2.shapes.bmp sheets/s.bmp",
             {"-s", "sheets/s.bmp"}},
            {sheet_kind::png,
             python + shell_quote(sheets_script) + " edit P" + exported + "sheets/s.png",
             {"-s", "sheets/s.png", "-m", "sheets/u2.masks.bmp"}},
            {sheet_kind::rgba,
             python + shell_quote(sheets_script) + " edit RGBA" + exported + "sheets/s.png",
             {"-s", "sheets/s.png"}},
        };
        for (const sheet_making& making : makings) {
            if (making.kind != c.sheets)
                continue;
            const command_result made = run_command(making.command, folder);
            ASSERT_EQ(made.status, 0) << made.output;
            arguments.insert(arguments.end(), making.options.begin(), making.options.end());
        }
        if (c.sheets == sheet_kind::png) {
            // The sheet keeps the PNG's palette depth; 2 bits become 4.
            const std::vector<uint8_t> header = read_file_bytes(folder / "sheets/s.png");
            ASSERT_GE(header.size(), 26u);
            ASSERT_EQ(header[25], 3) << "Pillow wrote no palette PNG";
            e.tiles_depth = header[24] == 2 ? 4 : header[24];
        }
    }
    const command_result run = run_vornakest(arguments, folder);
    ASSERT_EQ(run.output, "");
    ASSERT_EQ(run.status, 0);

    const fs::path out = folder / "out";
    std::set<std::string> expected_files = {"u2.tiles.png", "u2.tiles.tsx", "u2.shapes.bmp"};
    if (e.mask)
        expected_files.insert({"u2.overlays.png", "u2.overlays.tsx", "u2.masks.bmp"});
    for (const int row : rows) {
        const map_entry& entry = map_catalogue[row];
        expected_files.insert({entry.file_name, file_stem(entry) + ".tmx"});
    }
    EXPECT_EQ(files_in(out), expected_files);

    expect_png_header(out / "u2.tiles.png", 512, 320, e.tiles_depth, e.tiles_colour_type);
    expect_tileset_file(out / "u2.tiles.tsx", "tiles", "u2.tiles.png");
    if (e.mask) {
        expect_png_header(out / "u2.overlays.png", 512, 320, 8, 6);
        expect_tileset_file(out / "u2.overlays.tsx", "overlays", "u2.overlays.png");
    }
    std::vector<map_record> records(map_count);
    ASSERT_EQ(read_map_data((folder / "game.fdi").c_str(), 4096, map_catalogue, records.data()), 0);
    std::vector<map_file_facts> facts(map_count);
    for (const int row : rows) {
        expect_map_file(out / (file_stem(map_catalogue[row]) + ".tmx"), row, records[row], e,
                        &facts[row]);
    }
    if (!render)
        return;
    expect_tileset_pictures(out, e);
    expect_rendered_like_pictures(out, rows, facts);
}

// Runs every case. Without Pillow or tmxrasterizer the files of the cases with the disk's
// sheets are still read back (the user's sheets are made with Pillow), and the test then
// skips.
void run_cases(const fs::path& folder, const std::vector<export_case>& cases) {
    if (!build_writes_tiled_files())
        GTEST_SKIP() << "this build writes no Tiled files (no libpng)";
    const bool pillow = !python_with_pillow().empty();
    const bool render = pillow && have_program("tmxrasterizer");
    for (const export_case& c : cases) {
        if (pillow || c.sheets == sheet_kind::disk)
            run_case(folder, c, render);
    }
    if (!render)
        GTEST_SKIP() << "no Pillow or no tmxrasterizer (Debian package tiled): the files of the "
                        "disk's sheets read back, no map drawn";
}

// Rows of the catalogue, for the cases below.
constexpr int legends = 0, pangea = 2, bc = 4, bc_towne_linda = 6, ad_port_bonifice = 9,
              mercury = 14, pluto = 25, ozys_palace = 30;

// Every map of the demo disk drawn once, without options (two tests, so that they can run
// side by side: tmxrasterizer is the slow part).
TEST(TiledExport, DemoDiskEveryMapRendersLikeItsPicture) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    run_cases(dir.path(), {{"no options", {}, sheet_kind::disk, {}}});
}

// Each drawing option and the user's sheets, on maps chosen with --map for what each changes.
TEST(TiledExport, DemoDiskOptionsAndSheetsRenderLikeThePictures) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    run_cases(dir.path(), {
                              {"-t", {"-t"}, sheet_kind::disk, {legends, bc, ad_port_bonifice}},
                              {"-n -N", {"-n", "-N"}, sheet_kind::disk, {legends, mercury, pluto}},
                              {"-M", {"-M"}, sheet_kind::disk, {legends, bc_towne_linda}},
                              {"8-bit sheets", {}, sheet_kind::user8, {legends, mercury, pluto}},
                              {"24-bit shapes", {}, sheet_kind::user24, {legends, ozys_palace}},
                              {"PNG shapes", {}, sheet_kind::png, {legends, pluto}},
                              {"RGBA PNG shapes", {}, sheet_kind::rgba, {legends, mercury}},
                          });
}

// The synthetic game files (Pluto with a figure on tile 4, so that the rule hides its figures)
// and, on Legends, what the demo disk lacks: base tiles without a picture, under a see-through
// figure and under a figure without a picture that hides a later entry on its cell, and an
// entry off the grid.
std::vector<fat12_file> mtools_game_files() {
    std::vector<fat12_file> files = build_game_files(game_cells{true});
    const map_entry& entry = map_catalogue[legends];
    for (fat12_file& file : files) {
        if (file.name == "MAP.DAT") {
            for (const auto& [x, tile] : {std::pair{5, 200}, {6, 170}, {7, 105}})
                file.data[entry.map_offset + 5 * map_columns + x] = static_cast<uint8_t>(tile);
        }
        if (file.name == "HEAP.DAT") {
            struct npc {
                int slot, x, y, tile;
            };
            for (const npc n : {npc{59, 7, 5, 50},
                                {60, 70, 5, 50},
                                {61, 6, 5, 200},
                                {62, 6, 5, 51},
                                {63, 5, 5, 50}}) {
                uint8_t* bytes = &file.data[entry.heap_offset + n.slot * npc_entry_size];
                bytes[0] = static_cast<uint8_t>(n.x);
                bytes[1] = static_cast<uint8_t>(n.y);
                bytes[4] = static_cast<uint8_t>(n.tile);
                bytes[7] = static_cast<uint8_t>(n.slot);  // an unused byte, kept in the export
            }
        }
    }
    return files;
}

TEST(TiledExport, MtoolsImageFilesReadBackAndRenderLikeTheMaps) {
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mcopy missing";
    scratch_dir dir;
    const command_result made = make_mtools_image(dir.path(), mtools_game_files(), "game.fdi");
    ASSERT_EQ(made.status, 0) << made.output;
    run_cases(dir.path(), {
                              {"no options", {}, sheet_kind::disk, {legends, mercury, pluto}},
                              {"-t", {"-t"}, sheet_kind::disk, {legends, pangea}},
                              {"-n -N", {"-n", "-N"}, sheet_kind::disk, {legends, mercury}},
                              {"-M", {"-M"}, sheet_kind::disk, {legends, mercury}},
                              {"8-bit sheets", {}, sheet_kind::user8, {legends, mercury}},
                              {"PNG shapes", {}, sheet_kind::png, {legends, mercury}},
                          });
}

}  // namespace
