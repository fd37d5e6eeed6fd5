// The TMX reader on files as Tiled writes them: every layer encoding gives the same gids, layers
// inside groups inherit hiding and offsets, and hostile or foreign files are refused with their
// line. The encoded layers are made by Python's own base64, zlib and gzip.
#include "tiled/tiled_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The six cells of a 3 x 2 layer, row by row. Gid 0 is an empty cell. 0x80000005 (written
// 2147483653 in the CSV case) and 4294967295 have the top bit set, and the tests expect the reader
// to keep such values whole rather than strip those bits.
const std::vector<uint32_t> gids = {1, 0, 161, 0x80000005u, 4294967295u, 7};

// Wraps the given layer elements in a 3 x 2 map of 32-pixel tiles, after one external tileset. The
// map also carries an int property and a text property whose value spans two lines, so every case
// also checks property reading.
std::string map_text(const std::string& layers) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.8\" orientation=\"orthogonal\" width=\"3\" height=\"2\" "
           "tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
           " <properties><property name=\"row\" type=\"int\" value=\"4\"/>"
           "<property name=\"note\">two\nlines</property></properties>\n"
           " <tileset firstgid=\"1\" source=\"../x/u2.tiles.tsx\"/>\n" +
           layers + "</map>\n";
}

// The layer's data element in Python's encoding of the gids (csv, base64, zlib, gzip).
std::string encoded_data(const std::string& kind) {
    // Comma-joins the gids for the Python list, giving "1,0,161,2147483653,4294967295,7".
    std::string values;
    for (const uint32_t gid : gids) values += (values.empty() ? "" : ",") + std::to_string(gid);
    // Packs each gid as four little-endian bytes (24 bytes for 6 cells), compresses them or not
    // according to the kind given as the script's argument, and prints them in base64.
    const command_result run = run_command(
        "python3 -c 'import base64,gzip,struct,sys,zlib\n"
        "raw=b\"\".join(struct.pack(\"<I\",g) for g in [" +
            values +
            "])\n"
            "k=sys.argv[1]\n"
            "d={\"base64\":raw,\"zlib\":zlib.compress(raw),\"gzip\":gzip.compress(raw)}[k]\n"
            "print(base64.b64encode(d).decode())' " +
            kind,
        ".");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a failed run still yields a layer that then fails to read.
    EXPECT_EQ(run.status, 0) << run.output;
    std::string text = run.output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Plain base64 has no compression attribute; zlib and gzip name theirs.
    const std::string compression = kind == "base64" ? "" : " compression=\"" + kind + "\"";
    // The base64 text sits on its own indented line, so the reader must skip the whitespace around
    // it.
    return "<data encoding=\"base64\"" + compression + ">\n   " + text + "\n  </data>";
}

// Reads the text as a file named m.tmx, which is why every refusal line starts with "error:
// m.tmx:". The result is 0 on success and -1 on refusal.
int read_text(const std::string& text, tiled_read_map* map, std::vector<std::string>* problems) {
    return read_tiled_map("m.tmx", reinterpret_cast<const uint8_t*>(text.data()), text.size(), map,
                          problems);
}

TEST(TiledRead, EveryLayerEncodingGivesTheSameGids) {
    // The CSV spans two lines with a trailing comma, and the XML form writes the empty cell as a
    // tile with no gid. Both must still give the same six gids.
    std::vector<std::string> datas = {
        "<data encoding=\"csv\">\n1,0,161,\n2147483653,4294967295,7\n"
        "</data>",
        "<data><tile gid=\"1\"/><tile/><tile gid=\"161\"/>"
        "<tile gid=\"2147483653\"/><tile gid=\"4294967295\"/>"
        "<tile gid=\"7\"/></data>"};
    // The base64, zlib and gzip forms are checked only where python3 exists.
    if (have_program("python3")) {
        for (const char* kind : {"base64", "zlib", "gzip"}) datas.push_back(encoded_data(kind));
    }
    for (const std::string& data : datas) {
        SCOPED_TRACE(data);
        tiled_read_map map;
        std::vector<std::string> problems;
        ASSERT_EQ(read_text(map_text("<layer name=\"ground\" width=\"3\" height=\"2\">" + data +
                                     "</layer>"),
                            &map, &problems),
                  0)
            << problems.at(0);
        ASSERT_EQ(map.layers.size(), 1u);
        EXPECT_EQ(map.layers[0].gids, gids);
        EXPECT_EQ(map.width, 3);
        // The tileset path is kept as written, not resolved.
        EXPECT_EQ(map.tilesets.at(0).source, "../x/u2.tiles.tsx");
        EXPECT_EQ(find_tiled_property(&map.properties, "note")->value, "two\nlines");
    }
}

TEST(TiledRead, GroupsPassOnHidingAndOffsets) {
    const std::string csv = "<data encoding=\"csv\">1,1,1,1,1,1</data>";
    tiled_read_map map;
    std::vector<std::string> problems;
    // The ground layer sits in group h (offsetx 3), which sits in hidden group g. The shores layer
    // is top-level with a parallax of 1. The image layer is not a tile layer.
    ASSERT_EQ(read_text(map_text("<group name=\"g\" visible=\"0\"><group name=\"h\" offsetx=\"3\">"
                                 "<layer name=\"ground\">" +
                                 csv +
                                 "</layer><objectgroup name=\"npc table\"><object id=\"9\" "
                                 "gid=\"170\" x=\"32\" y=\"64.5\" width=\"32\" height=\"32\" "
                                 "rotation=\"90\"><properties><property name=\"slot\" "
                                 "value=\"2\"/></properties></object><object id=\"10\"><point/>"
                                 "</object></objectgroup></group></group>"
                                 "<layer name=\"shores\" parallaxx=\"1\">" +
                                 csv + "</layer><imagelayer name=\"sky\"/>"),
                        &map, &problems),
              0)
        << problems.at(0);
    ASSERT_EQ(map.layers.size(), 2u);
    // Hidden only through the outer group's visible="0"; the layer has no visible attribute of its
    // own.
    EXPECT_FALSE(map.layers[0].visible);
    // Shifted only through the inner group's offsetx.
    EXPECT_TRUE(map.layers[0].shifted);
    EXPECT_TRUE(map.layers[1].visible);
    // A parallax factor of 1 does not count as a shift.
    EXPECT_FALSE(map.layers[1].shifted);
    ASSERT_EQ(map.object_groups.size(), 1u);
    const std::vector<tiled_read_object>& objects = map.object_groups[0].objects;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects[0].tile);
    EXPECT_EQ(objects[0].gid, 170u);
    // The fractional y is kept, not rounded.
    EXPECT_EQ(objects[0].y, 64.5);
    EXPECT_EQ(objects[0].rotation, 90);
    EXPECT_EQ(find_tiled_property(&objects[0].properties, "slot")->value, "2");
    // The object with a point child is a shape, not a tile object.
    EXPECT_TRUE(objects[1].shape);
    EXPECT_EQ(map.ignored, std::vector<std::string>{"image layer 'sky'"});
}

TEST(TiledRead, RefusalsComeWithTheirLine) {
    const std::string layer = "<layer name=\"ground\" width=\"3\" height=\"2\">";
    struct refusal {
        const char* label;
        std::string text;
        const char* line;
    };
    // Nested entities whose expansion is refused before it happens, because any DTD is refused.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
        "<map width=\"3\" height=\"2\">&b;</map>";
    // "too few gids" gives 3 values where 3 x 2 = 6 are needed. The UTF-16 case is built with an
    // explicit length of 6 because its zero bytes would end a C string. The "too large" case is
    // one byte over tiled_read_max_bytes and is refused by size alone.
    const refusal cases[] = {
        {"zstd",
         map_text(layer + "<data encoding=\"base64\" compression=\"zstd\">AAAA</data>"
                          "</layer>"),
         "error: m.tmx: layer 'ground': data compressed with zstd, which this program does not "
         "read"},
        {"another encoding", map_text(layer + "<data encoding=\"xml\">1</data></layer>"),
         "error: m.tmx: layer 'ground': data encoding 'xml' is not read"},
        {"too few gids", map_text(layer + "<data encoding=\"csv\">1,2,3</data></layer>"),
         "error: m.tmx: layer 'ground': CSV data is not 6 gids"},
        {"bad base64", map_text(layer + "<data encoding=\"base64\">AA*A</data></layer>"),
         "error: m.tmx: layer 'ground': bad base64 data"},
        {"cut zlib",
         map_text(layer + "<data encoding=\"base64\" compression=\"zlib\">eJxjYGBgAAAABAAB</data>"
                          "</layer>"),
         "error: m.tmx: layer 'ground': bad zlib data for 6 cells"},
        {"a DTD with entities", laughs, "error: m.tmx: not a Tiled map (it has a DTD)"},
        {"not a map", "<?xml version=\"1.0\"?><tileset/>", "error: m.tmx: not a Tiled map"},
        {"not XML", "map", "error: m.tmx: not a Tiled map"},
        {"Latin-1 bytes", map_text("") + "\xe9", "error: m.tmx: not in UTF-8"},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><map/>",
         "error: m.tmx: not in UTF-8"},
        {"UTF-16", std::string("\xff\xfe<\0m\0", 6), "error: m.tmx: not in UTF-8"},
        {"too large", std::string(tiled_read_max_bytes + 1, ' '),
         "error: m.tmx: larger than 8 MiB"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.label);
        tiled_read_map map;
        std::vector<std::string> problems;
        EXPECT_EQ(read_text(c.text, &map, &problems), -1);
        // Each refusal leaves exactly one problem line.
        EXPECT_EQ(problems, std::vector<std::string>{c.line});
    }
}

}  // namespace
