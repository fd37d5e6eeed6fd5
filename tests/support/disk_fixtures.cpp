#include "disk_fixtures.h"

#include <gtest/gtest.h>

#include "test_support.h"

std::vector<uint8_t> pattern_bytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

opened_image::opened_image(const std::filesystem::path& file, const std::vector<uint8_t>& image,
                           uint32_t header_offset) {
    write_file_bytes(file, image);
    output =
        capture_stdout([&] { result = fat_volume_open(&volume, file.c_str(), header_offset); });
}

opened_image::opened_image(const std::filesystem::path& existing_file, uint32_t header_offset) {
    output = capture_stdout(
        [&] { result = fat_volume_open(&volume, existing_file.c_str(), header_offset); });
}

opened_image::~opened_image() {
    fat_volume_free(&volume, 0);
}
