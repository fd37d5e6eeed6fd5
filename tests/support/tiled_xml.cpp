/*
 * Wrappers over libxml2's tree API that tests use to walk the written Tiled files: they parse a
 * file, list element children, read attributes and text as std::string, and collect properties.
 * Strings that libxml2 allocates are copied and then released with xmlFree. properties and
 * parse_csv report problems as non-fatal gtest failures and carry on, so callers still get partial
 * results.
 */
#include "tiled_xml.h"

#include <gtest/gtest.h>

xml_doc read_xml(const std::filesystem::path& path) {
    // XML_PARSE_NONET stops the parser from fetching anything over the network.
    return xml_doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET));
}

std::string name_of(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

std::vector<xmlNode*> elements(const xmlNode* node, const std::string& name) {
    std::vector<xmlNode*> found;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        // Text and comment nodes are skipped; an empty name matches every element.
        if (child->type == XML_ELEMENT_NODE && (name.empty() || name_of(child) == name))
            found.push_back(child);
    }
    return found;
}

std::vector<std::string> element_names(const xmlNode* node) {
    std::vector<std::string> names;
    for (const xmlNode* child : elements(node)) names.push_back(name_of(child));
    return names;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns an allocated copy, or null when the attribute is absent, so absence maps
    // to nullopt and stays distinct from an empty value.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return std::nullopt;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

std::string text_of(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    // xmlNodeGetContent joins the text of all descendants.
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

std::map<std::string, std::pair<std::string, std::string>> properties(const xmlNode* node) {
    std::map<std::string, std::pair<std::string, std::string>> found;
    const std::vector<xmlNode*> lists = elements(node, "properties");
    EXPECT_EQ(lists.size(), 1u);
    if (lists.size() != 1)
        return found;
    for (const xmlNode* property : elements(lists[0], "property")) {
        // emplace reports false for a name seen before, which fails the test. A missing name or
        // value becomes "?", and a missing type becomes "".
        EXPECT_TRUE(found
                        .emplace(attribute(property, "name").value_or("?"),
                                 std::make_pair(attribute(property, "type").value_or(""),
                                                attribute(property, "value").value_or("?")))
                        .second);
    }
    return found;
}

std::vector<uint32_t> parse_csv(const std::string& text) {
    std::vector<uint32_t> gids;
    uint64_t number = 0;
    bool digits = false;
    // The appended comma flushes the last field: "1,\n2" gives {1, 2}. An empty field fails the
    // test but still pushes 0, and values above 32 bits are truncated.
    for (const char c : text + ",") {
        if (c >= '0' && c <= '9') {
            number = number * 10 + static_cast<uint64_t>(c - '0');
            digits = true;
        } else if (c == ',') {
            EXPECT_TRUE(digits) << "empty field";
            gids.push_back(static_cast<uint32_t>(number));
            number = 0;
            digits = false;
        } else {
            EXPECT_TRUE(c == '\n' || c == ' ' || c == '\r') << "character " << int{c};
        }
    }
    return gids;
}
