/*
 * Reads a Tiled map (TMX) into a tiled_read_map record, gathering every problem as a line instead
 * of stopping at the first. read_tiled_map_file loads the file and hands its bytes to
 * read_tiled_map, which checks the size and the UTF-8, parses with libxml2, and refuses a DTD or
 * any other declared encoding. read_map_element then takes the map's attributes and tilesets, and
 * read_layers walks the layers, carrying a group's visibility and shift down into its children.
 * Layer data may be old per-tile elements, CSV, or base64 (plain, zlib or gzip). Parts the reader
 * does not use go to map->ignored rather than to the problems.
 */
#include "tiled/tiled_read.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bytes/little_endian.h"
#include "platform/platform.h"

namespace {

// The problems of one file, each a line naming it.
struct read_state {
    const char* name;
    // The caller's list, only appended to; read_tiled_map compares its size before and after to
    // tell whether this file added any problem.
    std::vector<std::string>* problems;
    tiled_read_map* map;
};

// Each line names the file, e.g. name "a.tmx" and text "map: bad width 'x'" give "error: a.tmx:
// map: bad width 'x'".
void problem(read_state* state, const std::string& text) {
    state->problems->push_back("error: " + std::string(state->name) + ": " + text);
}

bool is_element(const xmlNode* node, const char* name) {
    // The node type is tested first, so text, comment and other non-element nodes never match
    // whatever their name; the comparison is exact and case-sensitive.
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The attribute's value as written, or fallback when absent.
std::string attribute(const xmlNode* node, const char* name, const char* fallback = "") {
    // xmlGetNoNsProp hands back a copy that must be released with xmlFree, so it is copied into a
    // std::string first. A present but empty attribute yields "", not the fallback.
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return fallback;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool has_attribute(const xmlNode* node, const char* name) {
    // Unlike attribute(), this tells an absent attribute from an empty one, which the integer and
    // number readers need to choose between fallback and problem.
    return xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr) != nullptr;
}

// The element's own text (its text and CDATA children; a document without a DTD has no entity
// references to expand).
std::string text_of(const xmlNode* node) {
    std::string text;
    // Only direct text and CDATA children are joined, in order; the text of nested elements and
    // comments is left out.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content != nullptr)
            text += reinterpret_cast<const char*>(child->content);
    }
    return text;
}

// A whole decimal number within [low, high]; false for anything else.
bool parse_integer(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    int64_t parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    // The whole text must be consumed: "", " 12", "+12" and "0x10" all fail, and so does a value
    // that overflows int64. On failure *value is untouched, so the caller's fallback stands.
    if (result.ec != std::errc() || result.ptr != end || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// A finite decimal number; false for anything else.
bool parse_number(const std::string& text, double* value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    // from_chars accepts "inf" and "nan"; for both, parsed - parsed is NaN, which compares unequal
    // to 0, so they are refused.
    if (result.ec != std::errc() || result.ptr != end || !(parsed - parsed == 0))
        return false;
    *value = parsed;
    return true;
}

// An integer attribute; fallback when absent, a problem when not a number in range.
int64_t integer_attribute(read_state* state, const xmlNode* node, const char* name,
                          int64_t fallback, int64_t low, int64_t high, const std::string& where) {
    if (!has_attribute(node, name))
        return fallback;
    int64_t value = fallback;
    // A present but bad value adds a problem and returns the fallback, and reading goes on, so one
    // pass reports every bad attribute.
    if (!parse_integer(attribute(node, name), low, high, &value))
        problem(state, where + ": bad " + name + " '" + attribute(node, name) + "'");
    return value;
}

double number_attribute(read_state* state, const xmlNode* node, const char* name, double fallback,
                        const std::string& where) {
    if (!has_attribute(node, name))
        return fallback;
    double value = fallback;
    if (!parse_number(attribute(node, name), &value))
        problem(state, where + ": bad " + name + " '" + attribute(node, name) + "'");
    return value;
}

bool visible_attribute(const xmlNode* node) {
    // Absent means visible, and only the exact text "0" hides; "false" counts as visible.
    return attribute(node, "visible", "1") != "0";
}

// An offset other than 0 or a parallax factor other than 1 moves the layer against the grid.
bool shift_attributes(read_state* state, const xmlNode* node, const std::string& where) {
    // The values are compared as numbers, so "0.0" or "1.00" do not count as a shift.
    return number_attribute(state, node, "offsetx", 0, where) != 0 ||
           number_attribute(state, node, "offsety", 0, where) != 0 ||
           number_attribute(state, node, "parallaxx", 1, where) != 1 ||
           number_attribute(state, node, "parallaxy", 1, where) != 1;
}

std::vector<tiled_property> read_properties(const xmlNode* owner) {
    std::vector<tiled_property> properties;
    for (const xmlNode* list = owner->children; list != nullptr; list = list->next) {
        if (!is_element(list, "properties"))
            continue;
        for (const xmlNode* item = list->children; item != nullptr; item = item->next) {
            if (!is_element(item, "property"))
                continue;
            // A multi-line string is the element's text instead of its value.
            const std::string value =
                has_attribute(item, "value") ? attribute(item, "value") : text_of(item);
            // An item with no type attribute gets an empty type; a value attribute, even an empty
            // one, wins over the element's text.
            properties.push_back({attribute(item, "name"), attribute(item, "type"), value});
        }
    }
    return properties;
}

bool has_properties(const xmlNode* owner) {
    // An empty <properties/> element holds no property, so it does not count.
    return !read_properties(owner).empty();
}

// Layer data as CSV: gids separated by commas, white space anywhere.
bool decode_csv(const std::string& text, std::vector<uint32_t>* gids, size_t cells) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skip_space = [&] {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    };
    skip_space();
    // Appends to gids, which the caller passes empty. Example, cells 3: "1, 2,\n3" gives three
    // gids; "1,2," fails on the trailing comma, "1,,2" and "-1" fail in from_chars, and "1,2" ends
    // with two, failing the final count.
    while (p < end) {
        uint32_t gid = 0;
        const auto result = std::from_chars(p, end, gid);
        // Checked before each push, so text with too many gids stops at cells + 1 instead of
        // growing the vector.
        if (result.ec != std::errc() || gids->size() >= cells)
            return false;
        gids->push_back(gid);
        p = result.ptr;
        skip_space();
        if (p < end && *p == ',') {
            ++p;
            skip_space();
            if (p == end)
                return false;
        } else if (p < end) {
            return false;
        }
    }
    return gids->size() == cells;
}

// The standard alphabet only; '=', '-', '_' and every other character give -1.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Base64 with white space anywhere and '=' padding only at the end; at most limit bytes.
bool decode_base64(const std::string& text, std::vector<uint8_t>* bytes, size_t limit) {
    uint32_t bits = 0;
    int bit_count = 0;
    int padding = 0;
    size_t symbols = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        }
        const int value = base64_value(c);
        // Any symbol after a '=' fails, so padding can only close the text; further '=' are
        // counted and limited by the final check.
        if (value < 0 || padding > 0)
            return false;
        ++symbols;
        // Only the last 24 bits are kept; a byte leaves once 8 bits are pending. Example "TWE=": T
        // gives 6 bits, W makes 12 and emits 77, E makes 10 and emits 97, and '=' counts as a
        // symbol, so the bytes are "Ma".
        bits = (bits << 6 | static_cast<uint32_t>(value)) & 0xFFFFFF;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            // The limit is checked before each push, so oversized input fails without holding more
            // than limit bytes.
            if (bytes->size() >= limit)
                return false;
            bytes->push_back(static_cast<uint8_t>(bits >> bit_count));
        }
    }
    return symbols % 4 == 0 && padding <= 2;
}

// Inflates zlib or gzip data into exactly `size` bytes: a stream that ends early, goes on
// beyond them, or does not end is refused.
bool inflate_exactly(const std::vector<uint8_t>& packed, bool gzip, std::vector<uint8_t>* bytes,
                     size_t size) {
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib expect a gzip wrapper, plain MAX_WBITS a zlib one; neither form is
    // detected automatically.
    if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return false;
    // One byte more than wanted shows a stream that goes on.
    bytes->assign(size + 1, 0);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = bytes->data();
    stream.avail_out = static_cast<uInt>(bytes->size());
    // Input and the whole output buffer are given at once, so a single Z_FINISH call either
    // reaches the stream's end or fails.
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = bytes->size() - stream.avail_out;
    inflateEnd(&stream);
    bytes->resize(size);
    return result == Z_STREAM_END && produced == size;
}

void read_layer_data(read_state* state, const xmlNode* data, tiled_read_layer* layer,
                     const std::string& where) {
    // read_tile_layer has already bounded width × height by tiled_read_max_cells before calling
    // here.
    const size_t cells = static_cast<size_t>(layer->width) * static_cast<size_t>(layer->height);
    const std::string encoding = attribute(data, "encoding");
    const std::string compression = attribute(data, "compression");
    layer->gids.reserve(cells);
    // The old form ignores any compression attribute; a <tile> without gid gives 0, and a bad gid
    // adds a problem and also gives 0.
    if (encoding.empty()) {
        // The old form: one <tile gid="..."/> a cell, a missing gid an empty cell.
        for (const xmlNode* tile = data->children; tile != nullptr; tile = tile->next) {
            if (!is_element(tile, "tile"))
                continue;
            // Checked before each push, so a flood of <tile> elements stops at the first beyond
            // the grid.
            if (layer->gids.size() >= cells) {
                problem(state, where + ": more <tile> elements than cells");
                return;
            }
            layer->gids.push_back(static_cast<uint32_t>(
                integer_attribute(state, tile, "gid", 0, 0, UINT32_MAX, where)));
        }
        if (layer->gids.size() != cells)
            problem(state, where + ": " + std::to_string(layer->gids.size()) +
                               " <tile> elements for " + std::to_string(cells) + " cells");
        return;
    }
    if (encoding == "csv") {
        if (!compression.empty())
            problem(state, where + ": CSV data with compression '" + compression + "'");
        else if (!decode_csv(text_of(data), &layer->gids, cells))
            problem(state, where + ": CSV data is not " + std::to_string(cells) + " gids");
        return;
    }
    if (encoding != "base64") {
        problem(state, where + ": data encoding '" + encoding + "' is not read");
        return;
    }
    if (compression == "zstd") {
        problem(state, where + ": data compressed with zstd, which this program does not read");
        return;
    }
    if (!compression.empty() && compression != "zlib" && compression != "gzip") {
        problem(state, where + ": data compression '" + compression + "' is not read");
        return;
    }
    // Four little-endian bytes a gid: 16 × 10 cells make 640 bytes.
    const size_t size = cells * 4;
    std::vector<uint8_t> bytes;
    // Compressed data is smaller than its layer, or at most a little larger.
    if (!decode_base64(text_of(data), &bytes, size + size / 8 + 1024)) {
        problem(state, where + ": bad base64 data");
        return;
    }
    if (!compression.empty()) {
        std::vector<uint8_t> packed;
        // The decoded base64 becomes the packed input, and bytes is reused for the inflated
        // output.
        packed.swap(bytes);
        if (!inflate_exactly(packed, compression == "gzip", &bytes, size)) {
            problem(state, where + ": bad " + compression + " data for " + std::to_string(cells) +
                               " cells");
            return;
        }
    }
    // After inflate_exactly the size always matches, so this check only refuses uncompressed data
    // of the wrong length.
    if (bytes.size() != size) {
        problem(state, where + ": base64 data is not " + std::to_string(cells) + " gids");
        return;
    }
    for (size_t i = 0; i < cells; ++i) layer->gids.push_back(load_le32(bytes.data() + i * 4));
}

void read_tile_layer(read_state* state, const xmlNode* node, bool visible, bool shifted) {
    tiled_read_layer layer{};
    layer.name = attribute(node, "name");
    const std::string where = "layer '" + layer.name + "'";
    layer.visible = visible && visible_attribute(node);
    // A layer counts as shifted by its own offset or parallax or by an enclosing group's.
    layer.shifted = shift_attributes(state, node, where) || shifted;
    // Width and height default to the map's, but here must be at least 1.
    layer.width = static_cast<int32_t>(
        integer_attribute(state, node, "width", state->map->width, 1, tiled_read_max_cells, where));
    layer.height = static_cast<int32_t>(integer_attribute(state, node, "height", state->map->height,
                                                          1, tiled_read_max_cells, where));
    // Each side alone may reach tiled_read_max_cells, so the product is taken in 64 bits; such a
    // layer is reported and not added to the map.
    if (int64_t{layer.width} * layer.height > tiled_read_max_cells) {
        problem(state, where + ": more than " + std::to_string(tiled_read_max_cells) + " cells");
        return;
    }
    if (has_properties(node))
        state->map->ignored.push_back("the properties of " + where);
    int data_count = 0;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (!is_element(child, "data"))
            continue;
        // An infinite map keeps its cells in chunks, which are not read.
        if (++data_count == 1 && !state->map->infinite)
            read_layer_data(state, child, &layer, where);
    }
    if (data_count != 1)
        problem(state, where + ": " + std::to_string(data_count) + " <data> elements");
    // A layer with data problems is still added; the problems list makes the whole read fail.
    state->map->layers.push_back(std::move(layer));
}

void read_object_group(read_state* state, const xmlNode* node, bool visible, bool shifted) {
    tiled_read_group group{};
    group.name = attribute(node, "name");
    const std::string where = "layer '" + group.name + "'";
    group.visible = visible && visible_attribute(node);
    group.shifted = shift_attributes(state, node, where) || shifted;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (!is_element(child, "object"))
            continue;
        tiled_read_object object{};
        object.id = integer_attribute(state, child, "id", 0, INT64_MIN, INT64_MAX, where);
        const std::string at = where + " object " + std::to_string(object.id);
        // Set by the gid attribute's presence, not its value, so gid="0" still makes a tile
        // object.
        object.tile = has_attribute(child, "gid");
        object.gid =
            static_cast<uint32_t>(integer_attribute(state, child, "gid", 0, 0, UINT32_MAX, at));
        object.x = number_attribute(state, child, "x", 0, at);
        object.y = number_attribute(state, child, "y", 0, at);
        object.width = number_attribute(state, child, "width", 0, at);
        object.height = number_attribute(state, child, "height", 0, at);
        object.rotation = number_attribute(state, child, "rotation", 0, at);
        // The object's own flag only; the group's visibility is kept in group.visible.
        object.visible = visible_attribute(child);
        // A template, or any ellipse, point, polygon, polyline or text child, marks the object as
        // something other than a plain rectangle or tile.
        object.shape = has_attribute(child, "template");
        for (const xmlNode* part = child->children; part != nullptr; part = part->next) {
            for (const char* kind : {"ellipse", "point", "polygon", "polyline", "text"})
                object.shape |= is_element(part, kind);
        }
        object.properties = read_properties(child);
        group.objects.push_back(std::move(object));
    }
    if (has_properties(node))
        state->map->ignored.push_back("the properties of " + where);
    state->map->object_groups.push_back(std::move(group));
}

// The layers of the map or of a group, in file order.
void read_layers(read_state* state, const xmlNode* parent, bool visible, bool shifted) {
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        // Text, comment and other non-element children are skipped.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (is_element(child, "layer")) {
            read_tile_layer(state, child, visible, shifted);
        } else if (is_element(child, "objectgroup")) {
            read_object_group(state, child, visible, shifted);
        } else if (is_element(child, "group")) {
            const std::string where = "group '" + attribute(child, "name") + "'";
            if (has_properties(child))
                state->map->ignored.push_back("the properties of " + where);
            // A group contributes only its visibility and shift; its children land in the same
            // flat lists as the map's own layers.
            read_layers(state, child, visible && visible_attribute(child),
                        shift_attributes(state, child, where) || shifted);
        } else if (is_element(child, "imagelayer")) {
            state->map->ignored.push_back("image layer '" + attribute(child, "name") + "'");
        } else if (parent->parent != nullptr && parent->parent->type == XML_DOCUMENT_NODE &&
                   (is_element(child, "properties") || is_element(child, "tileset") ||
                    is_element(child, "editorsettings"))) {
            // The map's own parts, read elsewhere or of no meaning to the maps.
        } else if (!is_element(child, "properties")) {
            state->map->ignored.push_back(std::string("element <") +
                                          reinterpret_cast<const char*>(child->name) + ">");
        }
    }
}

void read_map_element(read_state* state, const xmlNode* root) {
    tiled_read_map* map = state->map;
    const std::string where = "map";
    map->orientation = attribute(root, "orientation");
    // Unlike a layer's, the map's width and height may be 0, and are 0 when absent.
    map->width = static_cast<int32_t>(
        integer_attribute(state, root, "width", 0, 0, tiled_read_max_cells, where));
    map->height = static_cast<int32_t>(
        integer_attribute(state, root, "height", 0, 0, tiled_read_max_cells, where));
    map->tile_width =
        static_cast<int32_t>(integer_attribute(state, root, "tilewidth", 0, 0, INT32_MAX, where));
    map->tile_height =
        static_cast<int32_t>(integer_attribute(state, root, "tileheight", 0, 0, INT32_MAX, where));
    map->infinite = attribute(root, "infinite", "0") != "0";
    map->background = attribute(root, "backgroundcolor");
    map->properties = read_properties(root);
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!is_element(child, "tileset"))
            continue;
        // An absent firstgid gives 0 without a problem; a present one must be at least 1.
        const auto first = static_cast<uint32_t>(
            integer_attribute(state, child, "firstgid", 0, 1, UINT32_MAX, "tileset"));
        map->tilesets.push_back({first, attribute(child, "source")});
    }
    // The map's own properties were read above; read_layers skips them at this level.
    read_layers(state, root, true, false);
}

// UTF-8 as the standard has it: no overlong forms, surrogates or values above U+10FFFF; no NUL.
bool valid_utf8(const uint8_t* p, size_t size) {
    const uint8_t* const end = p + size;
    while (p < end) {
        const uint8_t c = *p++;
        // Plain ASCII passes; byte 0 falls through to the lead-byte tests, matches none and is
        // refused.
        if (c >= 0x01 && c < 0x80)
            continue;
        int more = 0;
        uint32_t value = 0;
        uint32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, value = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, value = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, value = c & 0x07, least = 0x10000;
        } else {
            // Continuation bytes 0x80 to 0xBF and bytes 0xF8 and above cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the data is refused.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            value = value << 6 | (*p & 0x3F);
        }
        // Example: C0 80 decodes to 0, below least 0x80, an overlong NUL; ED A0 80 gives 0xD800, a
        // surrogate; F5 80 80 80 exceeds 0x10FFFF.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
    }
    return true;
}

struct doc_deleter {
    // Lets the unique_ptr free the parsed document on every return below.
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

int read_tiled_map(const char* name, const uint8_t* bytes, size_t size, tiled_read_map* map,
                   std::vector<std::string>* problems) {
    *map = tiled_read_map{};
    read_state state{name, problems, map};
    const size_t before = problems->size();
    // The cap is tested before the UTF-8 scan and the parse, so neither works on an oversized
    // input.
    if (size > tiled_read_max_bytes) {
        problem(&state, "larger than " + std::to_string(tiled_read_max_bytes >> 20) + " MiB");
        return -1;
    }
    if (!valid_utf8(bytes, size)) {
        problem(&state, "not in UTF-8");
        return -1;
    }
    // No network, no DTD loaded, entities left as references; nothing printed on stderr. The
    // declared encoding is read, so that a declaration other than UTF-8 is seen below.
    const std::unique_ptr<xmlDoc, doc_deleter> doc(
        xmlReadMemory(reinterpret_cast<const char*>(bytes), static_cast<int>(size), name, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr || !is_element(root, "map")) {
        problem(&state, "not a Tiled map");
        return -1;
    }
    // Tiled writes no DTD; one of the document's own could only define entities.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        problem(&state, "not a Tiled map (it has a DTD)");
        return -1;
    }
    // A null encoding means no declaration, which XML reads as UTF-8.
    if (doc->encoding != nullptr &&
        xmlStrcasecmp(doc->encoding, reinterpret_cast<const xmlChar*>("UTF-8")) != 0) {
        problem(&state, "not in UTF-8");
        return -1;
    }
    read_map_element(&state, root);
    // 0 only when this file added no problem; the map is filled as far as it was read either way.
    return problems->size() == before ? 0 : -1;
}

int read_tiled_map_file(const char* path, const char* name, tiled_read_map* map,
                        std::vector<std::string>* problems) {
    std::FILE* file = platform_fopen(path, "rb");
    if (file == nullptr) {
        problems->push_back("error: " + std::string(name) + ": cannot open '" + path + "'");
        return -1;
    }
    // Read a piece at a time up to one byte beyond the cap, which shows a file too large.
    std::vector<uint8_t> bytes;
    size_t size = 0;
    constexpr size_t piece = 64 * 1024;
    // The loop stops after a short read or once size passes the cap. With a cap that is a multiple
    // of the piece, a file of exactly the cap takes one more, empty read and is accepted, while
    // one byte more leaves size above the cap for read_tiled_map to report.
    while (size <= tiled_read_max_bytes) {
        bytes.resize(size + piece);
        const size_t got = std::fread(bytes.data() + size, 1, piece, file);
        size += got;
        if (got < piece)
            break;
    }
    // ferror tells a failed read from a short read at the end of the file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problems->push_back("error: " + std::string(name) + ": cannot read '" + path + "'");
        return -1;
    }
    // Only the first size bytes are passed; the vector's tail beyond them is unused.
    return read_tiled_map(name, bytes.data(), size, map, problems);
}
