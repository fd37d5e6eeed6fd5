// Helpers for tests that open disk images: capturing the module's console lines, opening
// an image held in memory through a scratch file, and reproducible file contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "disk/fat_volume.h"
#include "fat12_builder.h"
#include "test_support.h"

// Bytes that differ from file to file and from position to position (a small LCG).
std::vector<uint8_t> pattern_bytes(size_t count, uint32_t seed);

// An image written to a file and opened with a 4096-byte header; closed on destruction.
struct opened_image {
    fat_volume volume{};
    int result = -1;     // what fat_volume_open returned
    std::string output;  // what it printed

    opened_image(const std::filesystem::path& file, const std::vector<uint8_t>& image,
                 uint32_t header_offset = 4096);
    explicit opened_image(const std::filesystem::path& existing_file,
                          uint32_t header_offset = 4096);
    ~opened_image();
    opened_image(const opened_image&) = delete;
    opened_image& operator=(const opened_image&) = delete;
};

// Writes the image "name" into the folder: the files copied by mcopy onto a disk that
// mkfs.fat formatted in the 1440-sector layout, behind a 4096-byte container header of
// arbitrary bytes. The caller checks first that mkfs.fat and mcopy are installed.
command_result make_mtools_image(const std::filesystem::path& folder,
                                 const std::vector<fat12_file>& files, const std::string& name);
