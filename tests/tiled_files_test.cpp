// Tiled's tileset and map files: everything written reads back with libxml2's own parser to
// the records it came from.
#include "tiled/tiled_files.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "tiled_fixtures.h"
#include "tiled_xml.h"

namespace {

namespace fs = std::filesystem;

// Takes int64_t so that int32_t fields and size_t indices both pass through one helper. Attributes
// come back as text, so every expected number is compared in its decimal form.
std::string str(int64_t value) {
    return std::to_string(value);
}

// The writer lays out every tileset as 16 columns by 10 rows, which gives tilecount 160 and an
// image 16 tile widths wide and 10 tile heights high. For the 1-by-300 case that means an image 16
// wide and 3000 high.
TEST(TiledFiles, TilesetsReadBack) {
    struct tileset_case {
        const char* name;
        int32_t tile_width;
        int32_t tile_height;
        const char* image;
    };
    // The third case puts quotes, an apostrophe, an ampersand and angle brackets in both the name
    // and the image path. Each of these must be escaped inside an attribute and must read back as
    // the same characters.
    const tileset_case cases[] = {
        {"tiles", 32, 32, "u2.tiles.png"},
        {"overlays", 8, 6, "u2.overlays.png"},
        {"Tom's & Jerry's <tiles>", 1, 300, "a \"b\" & c's.png"},
    };
    // Each case writes to the same set.tsx, so it replaces the file of the case before it. Each
    // check reads only the file just written.
    scratch_dir dir;
    for (const tileset_case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "set.tsx";
        const tiled_tileset tileset{c.name, c.tile_width, c.tile_height, c.image};
        // The writer returns 0 on success. ASSERT ends the case at once, because the checks below
        // would read a missing or stale file.
        ASSERT_EQ(write_tiled_tileset(path.c_str(), &tileset, true), 0);
        const xml_doc doc = read_xml(path);
        ASSERT_NE(doc, nullptr);
        const xmlNode* root = xmlDocGetRootElement(doc.get());
        EXPECT_EQ(name_of(root), "tileset");
        EXPECT_EQ(attribute(root, "version"), "1.8");
        EXPECT_EQ(attribute(root, "name"), c.name);
        EXPECT_EQ(attribute(root, "tilewidth"), str(c.tile_width));
        EXPECT_EQ(attribute(root, "tileheight"), str(c.tile_height));
        EXPECT_EQ(attribute(root, "tilecount"), "160");
        EXPECT_EQ(attribute(root, "columns"), "16");
        // std::nullopt stands for an attribute that is absent, so spacing and margin must be left
        // out entirely, not written as "0".
        EXPECT_EQ(attribute(root, "spacing"), std::nullopt);
        EXPECT_EQ(attribute(root, "margin"), std::nullopt);
        // The root holds only the one image element, with no tile elements or properties.
        ASSERT_EQ(element_names(root), std::vector<std::string>{"image"});
        const xmlNode* image = elements(root)[0];
        EXPECT_EQ(attribute(image, "source"), c.image);
        EXPECT_EQ(attribute(image, "width"), str(16 * c.tile_width));
        EXPECT_EQ(attribute(image, "height"), str(10 * c.tile_height));
    }
}

// The map's own attributes, properties, tilesets and layer data.
TEST(TiledFiles, MapsReadBack) {
    // When set, leave_out_shores drops the layer at index 1. A negative background_rgb asks for no
    // background colour, and objects false empties the NPC list.
    struct map_case {
        const char* label;
        bool overlays;
        bool leave_out_shores;
        int32_t background_rgb;
        bool objects;
    };
    const map_case cases[] = {
        {"two tilesets, three layers", true, false, 0x123456, true},
        {"one tileset, no shores, no background, no objects", false, true, -1, false},
    };
    scratch_dir dir;
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.label);
        sample_tiled_map sample;
        make_sample_tiled_map(&sample, 5, 3, c.overlays);
        tiled_map& map = sample.map;
        // Copies the third layer over the second and lowers the count to 2. The map then holds the
        // first and third layers, so the ids, order and nextlayerid checks also cover a two-layer
        // map.
        if (c.leave_out_shores) {
            map.layers[1] = map.layers[2];
            map.layer_count = 2;
        }
        map.background_rgb = c.background_rgb;
        if (!c.objects)
            map.object_count = 0;
        const fs::path path = dir / "map.tmx";
        ASSERT_EQ(write_tiled_map(path.c_str(), &map, true), 0);

        const xml_doc doc = read_xml(path);
        ASSERT_NE(doc, nullptr);
        const xmlNode* root = xmlDocGetRootElement(doc.get());
        EXPECT_EQ(name_of(root), "map");
        // In the first case the three layers take ids 1 to 3 and the object group takes 4, so
        // nextlayerid is 5, or layer_count + 2. Objects take ids 1 to object_count, so
        // nextobjectid is object_count + 1. The value 0x123456 is written as "#123456", and a
        // negative value leaves the attribute out. Width and height stay 64 whatever the tile
        // size.
        const std::pair<const char*, std::optional<std::string>> expected_attributes[] = {
            {"version", "1.8"},
            {"orientation", "orthogonal"},
            {"renderorder", "right-down"},
            {"width", "64"},
            {"height", "64"},
            {"tilewidth", "5"},
            {"tileheight", "3"},
            {"infinite", "0"},
            {"backgroundcolor",
             c.background_rgb < 0 ? std::nullopt : std::optional<std::string>("#123456")},
            {"nextlayerid", str(map.layer_count + 2)},
            {"nextobjectid", str(map.object_count + 1)},
        };
        for (const auto& [name, value] : expected_attributes)
            EXPECT_EQ(attribute(root, name), value) << name;

        // Properties come first, then one tileset element per tileset, then the tile layers, with
        // the object group last. The object group is written even when object_count is 0, as in
        // the second case.
        std::vector<std::string> expected_order{"properties"};
        expected_order.insert(expected_order.end(), map.tileset_count, "tileset");
        expected_order.insert(expected_order.end(), map.layer_count, "layer");
        expected_order.push_back("objectgroup");
        EXPECT_EQ(element_names(root), expected_order);

        const auto map_properties = properties(root);
        // The numeric properties carry "int", while the title is expected with an empty first
        // member. The whole map is compared, so an extra or a missing property also fails.
        const std::map<std::string, std::pair<std::string, std::string>> expected_properties{
            {"row", {"int", "1"}},
            {"title", {"", "Legends Minax's Castle"}},
            {"period", {"int", "-1"}}};
        EXPECT_EQ(map_properties, expected_properties);

        const std::vector<xmlNode*> tilesets = elements(root, "tileset");
        ASSERT_EQ(tilesets.size(), static_cast<size_t>(map.tileset_count));
        // Tileset references are written in array order, each with its first gid and its source
        // path as given.
        for (size_t i = 0; i < tilesets.size(); ++i) {
            EXPECT_EQ(attribute(tilesets[i], "firstgid"), str(map.tilesets[i].first_gid));
            EXPECT_EQ(attribute(tilesets[i], "source"), map.tilesets[i].source);
        }

        const std::vector<xmlNode*> layers = elements(root, "layer");
        ASSERT_EQ(layers.size(), static_cast<size_t>(map.layer_count));
        for (size_t i = 0; i < layers.size(); ++i) {
            SCOPED_TRACE(map.layers[i].name);
            // Layer ids start at 1 in layer order. Tile layers leave visible out, while the object
            // group further down writes visible="0".
            EXPECT_EQ(attribute(layers[i], "id"), str(i + 1));
            EXPECT_EQ(attribute(layers[i], "name"), map.layers[i].name);
            EXPECT_EQ(attribute(layers[i], "width"), "64");
            EXPECT_EQ(attribute(layers[i], "height"), "64");
            EXPECT_EQ(attribute(layers[i], "visible"), std::nullopt);
            ASSERT_EQ(element_names(layers[i]), std::vector<std::string>{"data"});
            const xmlNode* data = elements(layers[i])[0];
            EXPECT_EQ(attribute(data, "encoding"), "csv");
            EXPECT_EQ(attribute(data, "compression"), std::nullopt);
            // Copies all map_grid_size gids of the layer. The parsed CSV must equal this copy, so
            // every cell appears exactly once and in grid order.
            const std::vector<uint32_t> input(map.layers[i].gids,
                                              map.layers[i].gids + map_grid_size);
            EXPECT_EQ(parse_csv(text_of(data)), input);
        }

        const std::vector<xmlNode*> groups = elements(root, "objectgroup");
        ASSERT_EQ(groups.size(), 1u);
        // The object group takes the id right after the last tile layer.
        EXPECT_EQ(attribute(groups[0], "id"), str(map.layer_count + 1));
        EXPECT_EQ(attribute(groups[0], "name"), "npc table");
        EXPECT_EQ(attribute(groups[0], "visible"), "0");
        EXPECT_EQ(elements(groups[0], "object").size(), static_cast<size_t>(map.object_count));
    }
}

// A layer's data as the editor's own files lay it out: a line break, then a line a row with a
// comma after every gid but the layer's last. Gids of every length, up to the ten digits of a
// tileset that starts just below the largest gid.
TEST(TiledFiles, LayerDataIsOneLineARow) {
    // overlay_first is the first gid to give the overlay tileset in place of overlay_first_gid.
    struct csv_case {
        const char* label;
        uint32_t overlay_first;
    };
    const csv_case cases[] = {{"the sample's gids", overlay_first_gid},
                              {"ten-digit gids", UINT32_MAX - tiled_tileset_tiles + 1}};
    scratch_dir dir;
    for (const csv_case& c : cases) {
        SCOPED_TRACE(c.label);
        sample_tiled_map sample;
        make_sample_tiled_map(&sample, 2, 2, true);
        tiled_map& map = sample.map;
        // The tileset is moved, and the rebasing below moves the gids that use it to match.
        map.tilesets[1].first_gid = c.overlay_first;
        for (std::vector<uint32_t>* layer : {&sample.shores, &sample.figures}) {
            // A gid g at or above overlay_first_gid becomes g - overlay_first_gid +
            // c.overlay_first, so it keeps its place within the overlay tileset. Gids below that
            // are left alone. In the first case this is a no-op.
            for (uint32_t& gid : *layer) {
                if (gid >= overlay_first_gid)
                    gid = gid - overlay_first_gid + c.overlay_first;
            }
        }
        // The object gids are not rebased, and a gid that falls in no tileset makes the write fail
        // (see RefusesWhatItCannotWrite). So no objects are written.
        map.object_count = 0;
        const fs::path path = dir / "map.tmx";
        ASSERT_EQ(write_tiled_map(path.c_str(), &map, true), 0);
        const xml_doc doc = read_xml(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<xmlNode*> layers = elements(xmlDocGetRootElement(doc.get()), "layer");
        ASSERT_EQ(layers.size(), 3u);
        // The expected text is built from map.layers after the rebasing, so it shows whatever gids
        // the layers hold at write time.
        for (int l = 0; l < 3; ++l) {
            std::string expected = "\n";
            for (int i = 0; i < map_grid_size; ++i) {
                expected += std::to_string(map.layers[l].gids[i]);
                if (i + 1 < map_grid_size)
                    expected += ',';
                // A line break follows the last column of each row. A row-ending gid that is not
                // the layer's last gets ",\n". The very last gid gets only "\n", because it has no
                // comma.
                if (i % map_columns == map_columns - 1)
                    expected += '\n';
            }
            // at(0) throws if the layer has no data element, which fails the test instead of
            // reading past the vector.
            EXPECT_EQ(text_of(elements(layers[l], "data").at(0)), expected) << map.layers[l].name;
        }
    }
}

// One object per given NPC entry: a tile object has its bottom edge at y, a rectangle (an entry
// without a picture) its top edge; all eight bytes of the entry come back as properties.
TEST(TiledFiles, NpcObjectsReadBack) {
    // Tile width 7 and height 4 differ, so a swap of x with y or of width with height would show
    // in the positions below.
    scratch_dir dir;
    sample_tiled_map sample;
    make_sample_tiled_map(&sample, 7, 4, true);
    const tiled_map& map = sample.map;
    const fs::path path = dir / "map.tmx";
    ASSERT_EQ(write_tiled_map(path.c_str(), &map, true), 0);
    const xml_doc doc = read_xml(path);
    ASSERT_NE(doc, nullptr);
    const std::vector<xmlNode*> groups = elements(xmlDocGetRootElement(doc.get()), "objectgroup");
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<xmlNode*> objects = elements(groups[0]);
    ASSERT_EQ(objects.size(), static_cast<size_t>(map.object_count));
    // Objects come back in map.objects order and take ids from 1, matching the nextobjectid check
    // in MapsReadBack.
    for (size_t i = 0; i < objects.size(); ++i) {
        const tiled_npc_object& input = map.objects[i];
        SCOPED_TRACE("slot " + str(input.slot));
        const int column = input.column;
        const int row = input.row;
        EXPECT_EQ(name_of(objects[i]), "object");
        EXPECT_EQ(attribute(objects[i], "id"), str(i + 1));
        // x is column * 7. For column 3 that is 21. For row 2 a tile object expects y 12, its
        // bottom edge at (2 + 1) * 4, while a rectangle expects y 8.
        EXPECT_EQ(attribute(objects[i], "x"), str(column * 7));
        EXPECT_EQ(attribute(objects[i], "width"), "7");
        EXPECT_EQ(attribute(objects[i], "height"), "4");
        if (input.gid != 0) {
            EXPECT_EQ(attribute(objects[i], "gid"), str(input.gid));
            EXPECT_EQ(attribute(objects[i], "y"), str((row + 1) * 4));
        } else {
            EXPECT_EQ(attribute(objects[i], "gid"), std::nullopt);
            EXPECT_EQ(attribute(objects[i], "y"), str(row * 4));
        }
        // The expected properties hold the slot, the column, row and tile, and the five unused
        // values from input.unused in order. Each is an int, and the whole set must match.
        const std::map<std::string, std::pair<std::string, std::string>> expected{
            {"slot", {"int", str(input.slot)}},
            {"column", {"int", str(column)}},
            {"row", {"int", str(row)}},
            {"tile", {"int", str(input.tile)}},
            {"unused 2", {"int", str(input.unused[0].value)}},
            {"unused 3", {"int", str(input.unused[1].value)}},
            {"unused 5", {"int", str(input.unused[2].value)}},
            {"unused 6", {"int", str(input.unused[3].value)}},
            {"unused 7", {"int", str(input.unused[4].value)}},
        };
        EXPECT_EQ(properties(objects[i]), expected);
    }
    // The sample holds both kinds of object.
    EXPECT_NE(map.objects[0].gid, 0u);
    // objects[0] carries a gid and objects[2] does not, so the loop above runs both the
    // tile-object branch and the rectangle branch.
    EXPECT_EQ(map.objects[2].gid, 0u);
}

// Titles with the characters XML gives a meaning come back unchanged, and the file stays
// well-formed.
TEST(TiledFiles, TitlesAreEscaped) {
    // The title that holds a literal "&amp;" must come back as those five characters, not as one
    // ampersand, so the writer must escape the ampersand itself. The tab and the line break must
    // also come back unchanged.
    const char* titles[] = {
        "Legends Minax's Castle",           "B.C. British's Castle", "Fish & Chips",
        "<b>\"quoted\"</b> 'single' &amp;", "tab\tand\nline",
    };
    scratch_dir dir;
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        sample_tiled_map sample;
        make_sample_tiled_map(&sample, 2, 2, true);
        sample.map.title = title;
        const fs::path path = dir / "map.tmx";
        ASSERT_EQ(write_tiled_map(path.c_str(), &sample.map, true), 0);
        const xml_doc doc = read_xml(path);
        ASSERT_NE(doc, nullptr);
        const auto found = properties(xmlDocGetRootElement(doc.get()));
        // Exactly one title property must exist, so an escaping mistake cannot split the title or
        // repeat it.
        ASSERT_EQ(found.count("title"), 1u);
        EXPECT_EQ(found.at("title").second, title);
    }
}

// Records the writer cannot turn into a good file are refused with one line, and no file is
// left behind.
TEST(TiledFiles, RefusesWhatItCannotWrite) {
    // change edits a freshly built sample before the write. output is the exact stdout expected,
    // one line ending in a line break.
    struct refusal {
        const char* label;
        std::function<void(sample_tiled_map*)> change;
        const char* output;  // PATH stands for the map's path
    };
    // The overlay tileset starts at 161 and holds 160 tiles, so it covers 161 to 320, and
    // overlay_first_gid + 160 is 321. With only the first tileset, gids 1 to 160, the shores gid
    // 261 has no tileset. A second first_gid of 100 overlaps 1 to 160. Four layers, 65 objects, a
    // first gid of 0 and a width of 0 each fail the general check.
    const refusal cases[] = {
        {"gid beyond the overlays",
         [](sample_tiled_map* s) { s->ground[70] = overlay_first_gid + 160; },
         "error: Tiled map 'PATH': gid 321 of layer 'ground' in no tileset\n"},
        {"overlay gid without the overlay tileset",
         [](sample_tiled_map* s) { s->map.tileset_count = 1; },
         "error: Tiled map 'PATH': gid 261 of layer 'shores' in no tileset\n"},
        {"object gid beyond the overlays", [](sample_tiled_map* s) { s->map.objects[3].gid = 400; },
         "error: Tiled map 'PATH': gid 400 of NPC slot 9 in no tileset\n"},
        {"overlapping tilesets", [](sample_tiled_map* s) { s->map.tilesets[1].first_gid = 100; },
         "error: Tiled map 'PATH': bad tile size, tilesets or counts\n"},
        {"first tileset not at 1", [](sample_tiled_map* s) { s->map.tilesets[0].first_gid = 0; },
         "error: Tiled map 'PATH': bad tile size, tilesets or counts\n"},
        {"four layers", [](sample_tiled_map* s) { s->map.layer_count = 4; },
         "error: Tiled map 'PATH': bad tile size, tilesets or counts\n"},
        {"65 objects", [](sample_tiled_map* s) { s->map.object_count = 65; },
         "error: Tiled map 'PATH': bad tile size, tilesets or counts\n"},
        {"tile width 0", [](sample_tiled_map* s) { s->map.tile_width = 0; },
         "error: Tiled map 'PATH': bad tile size, tilesets or counts\n"},
    };
    scratch_dir dir;
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.label);
        sample_tiled_map sample;
        make_sample_tiled_map(&sample, 2, 2, true);
        c.change(&sample);
        const fs::path path = dir / "map.tmx";
        // result is set inside the captured lambda, by reference, so the return code is seen
        // outside the capture.
        int result = 0;
        const std::string output =
            capture_stdout([&] { result = write_tiled_map(path.c_str(), &sample.map, true); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(output, replace_all(c.output, "PATH", path.string()));
        // A refused write must not leave a file behind, not even an empty or partial one.
        EXPECT_FALSE(fs::exists(path));
    }

    // The missing parent folder makes the open fail. The message names only the path, without the
    // "Tiled map" prefix of the other refusals.
    const fs::path nowhere = dir / "missing" / "map.tmx";
    sample_tiled_map sample;
    make_sample_tiled_map(&sample, 2, 2, true);
    int result = 0;
    std::string output =
        capture_stdout([&] { result = write_tiled_map(nowhere.c_str(), &sample.map, true); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output, "error: open '" + nowhere.string() + "'\n");

    // A tile height of 0 is refused with the tileset's own message, and again no file is left.
    const tiled_tileset flat{"tiles", 16, 0, "u2.tiles.png"};
    const fs::path tileset_path = dir / "set.tsx";
    output =
        capture_stdout([&] { result = write_tiled_tileset(tileset_path.c_str(), &flat, true); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output, "error: Tiled tileset '" + tileset_path.string() + "': bad tile size\n");
    EXPECT_FALSE(fs::exists(tileset_path));
}

}  // namespace
