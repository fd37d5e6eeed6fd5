// Fuzz target: the export for Tiled of one map. The input is a flag byte (bits 0-2: time
// doors, no NPCs, no shores), a map byte (the catalogue row, modulo 31), the map record
// (fuzz_take_map_record), then tiny sheets (fuzz_take_sheets); missing bytes are zeros.
// The tileset pictures, the tilesets and the map are written into a scratch folder and
// read back, the XML with libxml2's parser: sizes, tilesets, every gid of every layer and
// the NPC objects must be what the export's own record says.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "maps/tiled_export.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "png/png_file.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

struct export_paths {
    std::string tiles_picture;
    std::string tiles_tileset;
    std::string overlays_picture;
    std::string overlays_tileset;
    std::string map;
};
export_paths paths;

// A parsed XML file, freed on every path.
class xml_file {
public:
    explicit xml_file(const std::string& path)
        : document_(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {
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
    const xml_file file(paths.map);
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
                expect_attribute(object, "x", int64_t{npc.entry[npc_entry_x]} * map.tile_width,
                                 "an object's x differs");
            }
        }
    }
    if (tilesets != map.tileset_count || layers != map.layer_count || objects != map.object_count) {
        fuzz_fail("the map file lacks tilesets, layers or objects");
    }
}

void check_tileset_file(const std::string& path, const tile_sheet* shapes,
                        const char* picture_name) {
    const xml_file file(path);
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
}

// The tileset picture must read back as a PNG of the sheet's 16 x 10 tiles; the see-through
// one with an alpha plane.
void check_tileset_picture(const std::string& path, const tile_sheet* shapes, bool see_through) {
    const scoped_file file(std::fopen(path.c_str(), "rb"));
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

// About what writing the map's .tmx (three layers of 4096 gids, up to 64 objects) and reading
// it back costs in the fuzzing build, in microseconds, measured.
constexpr uint64_t map_file_cost = 4000;
// The map file is written for about one input in (cost / this): on average about this many
// microseconds an input.
constexpr uint64_t map_file_share = 40;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    const std::string& folder = fuzz_scratch_folder();
    paths = export_paths{folder + "/" + tiled_tiles_picture, folder + "/" + tiled_tiles_tileset,
                         folder + "/" + tiled_overlays_picture,
                         folder + "/" + tiled_overlays_tileset, folder + "/map.tmx"};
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

    if (write_tileset_picture(paths.tiles_picture.c_str(), shapes.get(), nullptr, true) != 0 ||
        write_tileset_file(paths.tiles_tileset.c_str(), shapes.get(), false, true) != 0) {
        fuzz_fail("the opaque tileset could not be written");
    }
    check_tileset_picture(paths.tiles_picture, shapes.get(), false);
    check_tileset_file(paths.tiles_tileset, shapes.get(), tiled_tiles_picture);
    if (see_through) {
        if (write_tileset_picture(paths.overlays_picture.c_str(), shapes.get(), masks.get(),
                                  true) != 0 ||
            write_tileset_file(paths.overlays_tileset.c_str(), shapes.get(), true, true) != 0) {
            fuzz_fail("the see-through tileset could not be written");
        }
        check_tileset_picture(paths.overlays_picture, shapes.get(), true);
        check_tileset_file(paths.overlays_tileset, shapes.get(), tiled_overlays_picture);
    }
    if (!fuzz_takes_costly_path(data, size, 1 + map_file_cost / map_file_share))
        return 0;

    // About 100 KB: made once.
    static tiled_map_work work;
    if (write_map_tiled(paths.map.c_str(), taken.row, &record, shapes.get(), see_through,
                        &taken.options, true, &work) != 0) {
        fuzz_fail("a map could not be written as a Tiled map");
    }
    check_map_file(work.map);
    return 0;
}
