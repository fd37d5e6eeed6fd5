// Reading Tiled's files back with libxml2's own parser, for the tests of what the program
// writes.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct xml_doc_free {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using xml_doc = std::unique_ptr<xmlDoc, xml_doc_free>;

// The parsed file, or null when libxml2 cannot read it.
xml_doc read_xml(const std::filesystem::path& path);
std::string name_of(const xmlNode* node);
// The element children, or those of one name.
std::vector<xmlNode*> elements(const xmlNode* node, const std::string& name = "");
std::vector<std::string> element_names(const xmlNode* node);
std::optional<std::string> attribute(const xmlNode* node, const char* name);
std::string text_of(const xmlNode* node);
// The properties below a node's <properties>, by name: type ("" for a string) and value.
// A node without exactly one <properties>, or a name given twice, fails the test.
std::map<std::string, std::pair<std::string, std::string>> properties(const xmlNode* node);
// Tiled's CSV layer data as numbers; a character other than digits, commas and white space
// fails the test.
std::vector<uint32_t> parse_csv(const std::string& text);
