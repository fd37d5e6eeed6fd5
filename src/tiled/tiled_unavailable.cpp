// The Tiled writers of a build without libxml2: each says so in one line and fails.
#include <cstdio>

#include "tiled/tiled_files.h"
#include "tiled/tiled_read.h"

// Answers every Tiled call in a build without XML support: each writer prints one error line
// naming its command-line option and returns -1, the readers add that line to problems instead and
// return -1, and xml_library_version gives null.
int require_xml_support(const char* option) {
    std::printf("error: this build has no XML support (needed for %s)\n", option);
    return -1;
}

const char* xml_library_version() {
    return nullptr;
}

int write_tiled_tileset(const char*, const tiled_tileset*, bool) {
    return require_xml_support("--export-tiled");
}

int write_tiled_map(const char*, const tiled_map*, bool) {
    return require_xml_support("--export-tiled");
}

int read_tiled_map(const char*, const uint8_t*, size_t, tiled_read_map*,
                   std::vector<std::string>* problems) {
    problems->push_back("error: this build has no XML support (needed for --import-tiled)");
    return -1;
}

int read_tiled_map_file(const char*, const char* name, tiled_read_map* map,
                        std::vector<std::string>* problems) {
    // The file at path is never opened; the empty buffer only reaches read_tiled_map, which
    // records the same single line.
    return read_tiled_map(name, nullptr, 0, map, problems);
}
