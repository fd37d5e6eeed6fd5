// Fuzz target: the export for Tiled of one map. The input is a flag byte (bits 0-2: time
// doors, no NPCs, no shores), a map byte (the catalogue row, modulo 31), the map record and
// tiny sheets (fuzz_take_map_body); missing bytes are zeros.
// Every input writes the .tsx of the tileset its map draws overlays from. Some inputs
// (fuzz_takes_costly_path) also write both tilesets with their pictures, as the export does,
// and some the map's .tmx. Each file is read back into memory, the pictures with read_png and
// the XML with libxml2's parser: sizes, tilesets, every gid of every layer and the NPC objects
// must be what the export's own record says.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "maps/tiled_export.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "png/png_file.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

// The files of the export, read back from memory.
struct export_files {
    fuzz_output tiles_picture;
    fuzz_output tiles_tileset;
    fuzz_output overlays_picture;
    fuzz_output overlays_tileset;
    fuzz_output map;
};
export_files files;

// A written XML file parsed (without the blanks between elements, which the checks do not look
// at), freed on every path. One parser serves every file: a fresh one costs more than a small
// file's parse.
class xml_file {
public:
    explicit xml_file(const std::vector<uint8_t>& bytes) {
        static xmlParserCtxt* const parser = xmlNewParserCtxt();
        if (parser == nullptr)
            fuzz_fail("no memory for the XML parser");
        document_ = xmlCtxtReadMemory(parser, reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<int>(bytes.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT);
        if (document_ == nullptr)
            fuzz_fail("a written Tiled file does not parse");
    }
    ~xml_file() { xmlFreeDoc(document_); }
    xml_file(const xml_file&) = delete;
    xml_file& operator=(const xml_file&) = delete;
    xmlNode* root() const { return xmlDocGetRootElement(document_); }

private:
    xmlDoc* document_;
};

bool is_element(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void expect_attribute(xmlNode* node, const char* name, const std::string& expected,
                      const char* what) {
    if (attribute(node, name) != expected)
        fuzz_fail(what);
}

void expect_attribute(xmlNode* node, const char* name, long long expected, const char* what) {
    expect_attribute(node, name, std::to_string(expected), what);
}

// The gids of a layer's CSV data must be the layer's gids, in order, and nothing more.
void check_layer_data(xmlNode* layer, const tiled_layer& expected) {
    xmlNode* data = nullptr;
    for (xmlNode* child = layer->children; child != nullptr; child = child->next) {
        if (is_element(child, "data"))
            data = child;
    }
    if (data == nullptr)
        fuzz_fail("a layer without data");
    expect_attribute(data, "encoding", "csv", "a layer's data is not CSV");
    xmlChar* content = xmlNodeGetContent(data);
    if (content == nullptr)
        fuzz_fail("a layer's data has no text");
    const std::string csv(reinterpret_cast<const char*>(content));
    xmlFree(content);
    const char* text = csv.c_str();
    for (int i = 0; i < map_grid_size; ++i) {
        char* end = nullptr;
        const unsigned long gid = std::strtoul(text, &end, 10);
        if (end == text || gid != expected.gids[i])
            fuzz_fail("a layer's gids read back differently");
        text = end;
        while (*text == ',' || *text == '\n') ++text;
    }
    if (*text != '\0')
        fuzz_fail("a layer has more than a map's gids");
}

void check_map_file(const tiled_map& map) {
    fuzz_read_output(&files.map);
    const xml_file file(files.map.bytes);
    xmlNode* root = file.root();
    if (root == nullptr || !is_element(root, "map"))
        fuzz_fail("the map file has no map element");
    expect_attribute(root, "width", map_columns, "the map's width reads back differently");
    expect_attribute(root, "height", map_rows, "the map's height reads back differently");
    expect_attribute(root, "tilewidth", map.tile_width, "the tile width reads back differently");
    expect_attribute(root, "tileheight", map.tile_height, "the tile height reads back differently");
    int tilesets = 0;
    int layers = 0;
    int objects = -1;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (is_element(child, "tileset")) {
            if (tilesets >= map.tileset_count)
                fuzz_fail("more tilesets than the map uses");
            const tiled_tileset_use& use = map.tilesets[tilesets++];
            expect_attribute(child, "firstgid", use.first_gid, "a tileset's first gid differs");
            expect_attribute(child, "source", use.source, "a tileset's source differs");
        } else if (is_element(child, "layer")) {
            if (layers >= map.layer_count)
                fuzz_fail("more layers than the map has");
            const tiled_layer& layer = map.layers[layers++];
            expect_attribute(child, "name", layer.name, "a layer's name differs");
            check_layer_data(child, layer);
        } else if (is_element(child, "objectgroup")) {
            objects = 0;
            for (xmlNode* object = child->children; object != nullptr; object = object->next) {
                if (!is_element(object, "object"))
                    continue;
                if (objects >= map.object_count)
                    fuzz_fail("more objects than the NPC table has entries");
                const tiled_npc_object& npc = map.objects[objects++];
                expect_attribute(object, "gid", npc.gid != 0 ? std::to_string(npc.gid) : "",
                                 "an object's gid differs");
                expect_attribute(object, "x", int64_t{npc.column} * map.tile_width,
                                 "an object's x differs");
            }
        }
    }
    if (tilesets != map.tileset_count || layers != map.layer_count || objects != map.object_count) {
        fuzz_fail("the map file lacks tilesets, layers or objects");
    }
}

// A tileset file depends on nothing but its tile size and its kind: bytes already checked for
// these need no second parse.
void check_tileset_file(fuzz_output* output, const tile_sheet* shapes, bool see_through) {
    fuzz_read_output(output);
    static std::vector<uint8_t> checked[4][4][2];
    std::vector<uint8_t>& known =
        checked[shapes->tile_width - 1][shapes->tile_height - 1][see_through];
    if (output->bytes == known)
        return;
    const char* picture_name = see_through ? tiled_overlays_picture : tiled_tiles_picture;
    const xml_file file(output->bytes);
    xmlNode* root = file.root();
    if (root == nullptr || !is_element(root, "tileset"))
        fuzz_fail("a tileset file has no tileset element");
    expect_attribute(root, "tilewidth", shapes->tile_width, "a tileset's tile width differs");
    expect_attribute(root, "tileheight", shapes->tile_height, "a tileset's tile height differs");
    xmlNode* image = root->children;
    while (image != nullptr && !is_element(image, "image")) image = image->next;
    if (image == nullptr)
        fuzz_fail("a tileset without an image");
    expect_attribute(image, "source", picture_name, "a tileset names another picture");
    expect_attribute(image, "width", int64_t{shapes->tile_width} * sheet_tiles_per_row,
                     "a tileset picture's width differs");
    expect_attribute(image, "height", int64_t{shapes->tile_height} * sheet_tile_rows,
                     "a tileset picture's height differs");
    known = output->bytes;
}

// The tileset picture must read back as a PNG of the sheet's 16 x 10 tiles; the see-through
// one with an alpha plane.
void check_tileset_picture(fuzz_output* output, const tile_sheet* shapes, bool see_through) {
    fuzz_read_output(output);
    const scoped_file file(fmemopen(output->bytes.data(), output->bytes.size(), "rb"));
    bitmap_header header{};
    uint8_t* pixels = nullptr;
    uint8_t* alpha = nullptr;
    const int result = file.get() != nullptr
                           ? read_png(file.get(), &header, nullptr, &pixels, &alpha)
                           : png_failed;
    const malloc_ptr<uint8_t> pixels_owner(pixels);
    const malloc_ptr<uint8_t> alpha_owner(alpha);
    if (result != 0)
        fuzz_fail("a tileset picture does not read back");
    if (header.width != static_cast<uint32_t>(shapes->tile_width) * sheet_tiles_per_row ||
        header.height != static_cast<uint32_t>(shapes->tile_height) * sheet_tile_rows ||
        (alpha != nullptr) != see_through) {
        fuzz_fail("a tileset picture reads back with another size or transparency");
    }
}

// About what making each costly output and reading it back costs in the fuzzing build, in
// microseconds, measured: the tileset pictures (PNG), and the map's .tmx (three layers of
// 4096 gids, up to 64 objects).
constexpr uint64_t pictures_cost = 450;
constexpr uint64_t map_file_cost = 6500;
// Each is made for about one input in (cost / this): on average about this many microseconds an
// input.
constexpr uint64_t costly_share = 30;

// Writes the tileset (the .tsx, and when asked the picture) and reads it back.
void export_tileset(const tile_sheet* shapes, const tile_sheet* masks, bool with_picture) {
    const bool see_through = masks != nullptr;
    fuzz_output* picture = see_through ? &files.overlays_picture : &files.tiles_picture;
    fuzz_output* tileset = see_through ? &files.overlays_tileset : &files.tiles_tileset;
    if (with_picture) {
        if (write_tileset_picture(picture->path.c_str(), shapes, masks, true) != 0)
            fuzz_fail("a tileset picture could not be written");
        check_tileset_picture(picture, shapes, see_through);
    }
    if (write_tileset_file(tileset->path.c_str(), shapes, see_through, true) != 0)
        fuzz_fail("a tileset could not be written");
    check_tileset_file(tileset, shapes, see_through);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    fuzz_make_output(tiled_tiles_picture, &files.tiles_picture);
    fuzz_make_output(tiled_tiles_tileset, &files.tiles_tileset);
    fuzz_make_output(tiled_overlays_picture, &files.overlays_picture);
    fuzz_make_output(tiled_overlays_tileset, &files.overlays_tileset);
    fuzz_make_output("map.tmx", &files.map);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    const fuzz_map_case taken = fuzz_take_map_choice(&input);
    static map_record record;
    scoped_tile_sheet shapes;
    scoped_tile_sheet masks;
    fuzz_take_map_body(&input, &record, shapes.get(), masks.get());
    const bool see_through = masks.get()->pixels != nullptr;

    // The .tsx of the tileset the map draws its overlays from, on every input; both tilesets
    // with their pictures, as the export writes them, on some.
    if (fuzz_takes_costly_path(data, size, 1 + pictures_cost / costly_share, 0)) {
        export_tileset(shapes.get(), nullptr, true);
        if (see_through)
            export_tileset(shapes.get(), masks.get(), true);
    } else {
        export_tileset(shapes.get(), see_through ? masks.get() : nullptr, false);
    }
    if (!fuzz_takes_costly_path(data, size, 1 + map_file_cost / costly_share, 1))
        return 0;

    // About 100 KB: made once.
    static tiled_map_work work;
    if (write_map_tiled(files.map.path.c_str(), taken.row, &record, shapes.get(), see_through,
                        &taken.options, true, &work) != 0) {
        fuzz_fail("a map could not be written as a Tiled map");
    }
    check_map_file(work.map);
    return 0;
}
