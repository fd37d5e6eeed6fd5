#include "tiled/tiled_files.h"

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/output_file.h"
#include "platform/shown_text.h"

// Every element and attribute goes through libxml2's text writer, which escapes the values.
// A document is composed in memory and written to its file only when complete.

namespace {

constexpr const char* tiled_format_version = "1.8";
// The writer and a sticky failure: after the first failing call the others do nothing, and the
// document is not saved.
struct xml_out {
    xmlBufferPtr buffer;
    xmlTextWriterPtr writer;
    bool failed;
};

const xmlChar* xml_text(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

void note(xml_out* out, int result) {
    if (result < 0)
        out->failed = true;
}

void start_element(xml_out* out, const char* name) {
    if (!out->failed)
        note(out, xmlTextWriterStartElement(out->writer, xml_text(name)));
}

void end_element(xml_out* out) {
    if (!out->failed)
        note(out, xmlTextWriterEndElement(out->writer));
}

void write_attribute(xml_out* out, const char* name, const char* value) {
    if (!out->failed)
        note(out, xmlTextWriterWriteAttribute(out->writer, xml_text(name), xml_text(value)));
}

void write_attribute(xml_out* out, const char* name, int64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    write_attribute(out, name, text);
}

void write_text(xml_out* out, const std::string& text) {
    if (!out->failed)
        note(out, xmlTextWriterWriteString(out->writer, xml_text(text.c_str())));
}

void write_property(xml_out* out, const char* name, const char* value) {
    start_element(out, "property");
    write_attribute(out, "name", name);
    write_attribute(out, "value", value);
    end_element(out);
}

void write_property(xml_out* out, const char* name, int64_t value) {
    start_element(out, "property");
    write_attribute(out, "name", name);
    write_attribute(out, "type", "int");
    write_attribute(out, "value", value);
    end_element(out);
}

// 0, or -1 after printing why.
int start_document(xml_out* out) {
    out->failed = false;
    out->writer = nullptr;
    out->buffer = xmlBufferCreate();
    if (out->buffer != nullptr)
        out->writer = xmlNewTextWriterMemory(out->buffer, 0);
    if (out->writer == nullptr) {
        xmlBufferFree(out->buffer);
        std::puts("error: start XML document");
        return -1;
    }
    note(out, xmlTextWriterSetIndent(out->writer, 1));
    note(out, xmlTextWriterSetIndentString(out->writer, xml_text(" ")));
    note(out, xmlTextWriterStartDocument(out->writer, nullptr, "UTF-8", nullptr));
    return 0;
}

// Ends the document and hands its bytes to write_output_file, which asks the overwrite question
// and writes it as every output file is written; releases it either way. 0, or -1 after
// printing why.
int save_document(xml_out* out, const char* path, bool overwrite) {
    if (!out->failed)
        note(out, xmlTextWriterEndDocument(out->writer));
    xmlFreeTextWriter(out->writer);  // flushes into the buffer
    int result = 0;
    if (out->failed) {
        std::printf("error: compose '%s'\n", shown_text(path));
        result = -1;
    } else {
        const output_bytes bytes{xmlBufferContent(out->buffer),
                                 static_cast<size_t>(xmlBufferLength(out->buffer)), nullptr};
        result = write_output_bytes(path, overwrite, nullptr, &bytes);
    }
    xmlBufferFree(out->buffer);
    return result;
}

// The rows of one layer as Tiled's CSV: a line a row, between line breaks. Written into a
// buffer sized for the longest gids, a character at a time being several times slower.
std::string csv_rows(const uint32_t* gids, const tiled_map* map) {
    constexpr size_t gid_digits = 10;
    const auto columns = static_cast<size_t>(map->columns);
    const auto rows = static_cast<size_t>(map->rows);
    std::string text(1 + columns * rows * (gid_digits + 1) + rows, '\0');
    char* out = text.data();
    char* const end = out + text.size();
    *out++ = '\n';
    for (size_t row = 0; row < rows; ++row) {
        const uint32_t* row_gids = gids + row * columns;
        for (size_t column = 0; column < columns; ++column) {
            out = std::to_chars(out, end, row_gids[column]).ptr;
            *out++ = ',';
        }
        // The last gid of the layer has no comma after it.
        if (row + 1 == rows)
            --out;
        *out++ = '\n';
    }
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}

bool gid_in_tilesets(uint32_t gid, const tiled_map* map) {
    if (gid == 0)
        return true;
    for (int i = 0; i < map->tileset_count; ++i) {
        const uint32_t first = map->tilesets[i].first_gid;
        if (gid >= first && gid - first < static_cast<uint32_t>(tiled_tileset_tiles))
            return true;
    }
    return false;
}

// 0, or -1 after printing why. The counts bound the record's arrays; a gid outside the
// tilesets would show Tiled's "missing tile" marker.
int check_map(const char* path, const tiled_map* map) {
    bool tilesets_ok = map->tileset_count >= 1 && map->tileset_count <= tiled_max_tilesets &&
                       map->tilesets[0].first_gid == 1;
    for (int i = 1; tilesets_ok && i < map->tileset_count; ++i) {
        tilesets_ok = map->tilesets[i].first_gid - map->tilesets[i - 1].first_gid >=
                      static_cast<uint32_t>(tiled_tileset_tiles);
    }
    bool objects_ok = map->object_count >= 0 && map->object_count <= tiled_max_objects;
    for (int i = 0; objects_ok && i < map->object_count; ++i) {
        objects_ok = map->objects[i].unused_count >= 0 &&
                     map->objects[i].unused_count <= tiled_max_unused_bytes;
    }
    // The map's size bounds the layers' gids, and a layer's text must fit memory.
    constexpr int32_t largest_side = 1 << 12;
    if (!tilesets_ok || !objects_ok || map->columns <= 0 || map->columns > largest_side ||
        map->rows <= 0 || map->rows > largest_side || map->tile_width <= 0 ||
        map->tile_height <= 0 || map->layer_count < 0 || map->layer_count > tiled_max_layers) {
        std::printf("error: Tiled map '%s': bad tile size, tilesets or counts\n", shown_text(path));
        return -1;
    }
    const int cells = map->columns * map->rows;
    for (int l = 0; l < map->layer_count; ++l) {
        for (int i = 0; i < cells; ++i) {
            if (gid_in_tilesets(map->layers[l].gids[i], map))
                continue;
            std::printf("error: Tiled map '%s': gid %u of layer '%s' in no tileset\n",
                        shown_text(path), map->layers[l].gids[i], map->layers[l].name);
            return -1;
        }
    }
    for (int i = 0; i < map->object_count; ++i) {
        if (gid_in_tilesets(map->objects[i].gid, map))
            continue;
        std::printf("error: Tiled map '%s': gid %u of NPC slot %d in no tileset\n",
                    shown_text(path), map->objects[i].gid, map->objects[i].slot);
        return -1;
    }
    return 0;
}

void write_map_properties(xml_out* out, const tiled_map* map) {
    start_element(out, "properties");
    write_property(out, "row", map->catalogue_row);
    write_property(out, "title", map->title);
    write_property(out, "period", map->period);
    write_property(out, export_options_property, map->export_options);
    end_element(out);
}

void write_tile_layer(xml_out* out, const tiled_layer* layer, int id, const tiled_map* map) {
    start_element(out, "layer");
    write_attribute(out, "id", id);
    write_attribute(out, "name", layer->name);
    write_attribute(out, "width", map->columns);
    write_attribute(out, "height", map->rows);
    start_element(out, "data");
    write_attribute(out, "encoding", "csv");
    write_text(out, csv_rows(layer->gids, map));
    end_element(out);
    end_element(out);
}

// A tile object has its bottom edge at y; an entry without a picture is a rectangle over its
// cell, whose y is its top edge. Its column, row and tile are its position and gid; the unused
// bytes are properties. The entries the picture does not draw are hidden.
void write_npc_object(xml_out* out, const tiled_npc_object* object, int id, const tiled_map* map) {
    const int64_t column = object->column;
    const int64_t row = object->row;
    const int64_t width = map->tile_width;
    const int64_t height = map->tile_height;
    start_element(out, "object");
    write_attribute(out, "id", id);
    if (object->gid != 0)
        write_attribute(out, "gid", object->gid);
    write_attribute(out, "x", column * width);
    write_attribute(out, "y", (object->gid != 0 ? row + 1 : row) * height);
    write_attribute(out, "width", width);
    write_attribute(out, "height", height);
    if (!object->visible)
        write_attribute(out, "visible", "0");
    start_element(out, "properties");
    write_property(out, "slot", object->slot);
    for (int i = 0; i < object->unused_count; ++i) {
        const std::string name = "unused " + std::to_string(object->unused[i].offset);
        write_property(out, name.c_str(), object->unused[i].value);
    }
    end_element(out);
    end_element(out);
}

void write_npc_layer(xml_out* out, const tiled_map* map, int id) {
    start_element(out, "objectgroup");
    write_attribute(out, "id", id);
    write_attribute(out, "name", npc_layer_name);
    for (int i = 0; i < map->object_count; ++i) write_npc_object(out, &map->objects[i], i + 1, map);
    end_element(out);
}

}  // namespace

// This file is compiled only where libxml2 was found (tiled_unavailable.cpp stands in for it
// elsewhere).
int require_xml_support(const char*) {
    return 0;
}

// xmlParserVersion is the version as one number, 20914 for 2.9.14.
const char* xml_library_version() {
    static char version[32];
    if (version[0] == '\0') {
        const int number = std::atoi(xmlParserVersion);
        std::snprintf(version, sizeof version, "libxml2 %d.%d.%d", number / 10000,
                      number / 100 % 100, number % 100);
    }
    return version;
}

int write_tiled_tileset(const char* path, const tiled_tileset* tileset, bool overwrite) {
    if (tileset->tile_width <= 0 || tileset->tile_height <= 0) {
        std::printf("error: Tiled tileset '%s': bad tile size\n", shown_text(path));
        return -1;
    }
    xml_out out;
    if (start_document(&out) < 0)
        return -1;
    start_element(&out, "tileset");
    write_attribute(&out, "version", tiled_format_version);
    write_attribute(&out, "name", tileset->name);
    write_attribute(&out, "tilewidth", tileset->tile_width);
    write_attribute(&out, "tileheight", tileset->tile_height);
    write_attribute(&out, "tilecount", tiled_tileset_tiles);
    write_attribute(&out, "columns", sheet_tiles_per_row);
    start_element(&out, "image");
    write_attribute(&out, "source", tileset->image_source);
    write_attribute(&out, "width", int64_t{tileset->tile_width} * sheet_tiles_per_row);
    write_attribute(&out, "height", int64_t{tileset->tile_height} * sheet_tile_rows);
    end_element(&out);
    end_element(&out);
    return save_document(&out, path, overwrite);
}

int write_tiled_map(const char* path, const tiled_map* map, bool overwrite) {
    if (check_map(path, map) < 0)
        return -1;
    const int npc_layer_id = map->layer_count + 1;
    xml_out out;
    if (start_document(&out) < 0)
        return -1;
    start_element(&out, "map");
    write_attribute(&out, "version", tiled_format_version);
    write_attribute(&out, "orientation", "orthogonal");
    write_attribute(&out, "renderorder", "right-down");
    write_attribute(&out, "width", map->columns);
    write_attribute(&out, "height", map->rows);
    write_attribute(&out, "tilewidth", map->tile_width);
    write_attribute(&out, "tileheight", map->tile_height);
    write_attribute(&out, "infinite", "0");
    if (map->background_rgb >= 0) {
        char colour[12];
        std::snprintf(colour, sizeof colour, "#%06x",
                      static_cast<unsigned>(map->background_rgb) & 0xffffffu);
        write_attribute(&out, "backgroundcolor", colour);
    }
    write_attribute(&out, "nextlayerid", npc_layer_id + 1);
    write_attribute(&out, "nextobjectid", map->object_count + 1);
    write_map_properties(&out, map);
    for (int i = 0; i < map->tileset_count; ++i) {
        start_element(&out, "tileset");
        write_attribute(&out, "firstgid", map->tilesets[i].first_gid);
        write_attribute(&out, "source", map->tilesets[i].source);
        end_element(&out);
    }
    for (int i = 0; i < map->layer_count; ++i) write_tile_layer(&out, &map->layers[i], i + 1, map);
    write_npc_layer(&out, map, npc_layer_id);
    end_element(&out);
    return save_document(&out, path, overwrite);
}
