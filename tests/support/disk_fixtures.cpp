/*
 * Builds and opens disk images for tests: pattern_bytes fills file contents from a seeded
 * generator, opened_image writes an image to a scratch file and records what fat_volume_open
 * returned and printed, and make_mtools_image builds an image with mkfs.fat and mcopy run through
 * the shell.
 */
#include "disk_fixtures.h"

#include <gtest/gtest.h>

#include "test_support.h"

std::vector<uint8_t> pattern_bytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    // The seed is mixed into the starting state, so each seed gives its own sequence of bytes.
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Only the top byte is kept, because the low bits of a power-of-two LCG repeat with short
        // periods.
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

command_result make_mtools_image(const std::filesystem::path& folder,
                                 const std::vector<fat12_file>& files, const std::string& name) {
    std::string command =
        "mkfs.fat -C -F 12 -S 512 -s 2 -R 1 -f 2 -r 112 -g 2/9 -M 0xF9 raw.img 720 >/dev/null";
    for (const fat12_file& file : files) {
        write_file_bytes(folder / file.name, file.data);
        // The steps are chained with &&, so the first failing step stops the rest and decides the
        // command's status.
        command += " && MTOOLS_SKIP_CHECK=1 mcopy -i raw.img " + file.name + " ::" + file.name;
    }
    command += " && head -c 4096 /dev/urandom > " + shell_quote(name) + " && cat raw.img >> " +
               shell_quote(name) + " && rm raw.img";
    return run_command(command, folder);
}
