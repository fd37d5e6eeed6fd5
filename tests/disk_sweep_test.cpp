// Damaged images: truncated files and random bytes in the boot area, the FAT, the root
// directory and the data. Opening and using every entry must end in the module's own
// messages, never a crash, a hang or a write outside the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "disk/fat_files.h"
#include "disk/fat_volume.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "test_support.h"

namespace {

constexpr fat12_layout sweep_layouts[] = {fat12_layout::sectors_1280, fat12_layout::sectors_1440,
                                          fat12_layout::sectors_1232};

// A small image with multi-cluster files, an empty file and a subdirectory.
std::vector<uint8_t> sweep_image(fat12_layout layout) {
    // The raw bytes of a subdirectory, written as the contents of DIR: 2048 bytes of 32-byte
    // entries, with entry 0 a file (attribute 0x20) starting at cluster 2 and entry 2 a directory
    // (attribute 0x10) starting at cluster 4, while entry 1 stays zero.
    std::vector<uint8_t> directory(2048, 0);
    fat12_put_entry(&directory[0], "INNER   BIN", 0x20, 2, 5000);
    fat12_put_entry(&directory[64], "NESTED     ", 0x10, 4, 1024);
    std::vector<uint8_t> image = build_fat12_image(layout, {{"MAP.DAT", pattern_bytes(5000, 1)},
                                                            {"HEAP.DAT", pattern_bytes(3000, 2)},
                                                            {"EMPTY.DAT", {}},
                                                            {"DIR", directory},
                                                            {"TAIL.BIN", pattern_bytes(1, 3)}});
    // Byte 11 of a directory entry is its attribute; setting root entry 3 to 0x10 makes the image
    // present that entry as a directory, so its 2048 bytes are read as the entries above.
    image[fat12_root_entry_offset(layout, 3) + 11] = 0x10;
    return image;
}

// regex_match must cover the whole line, so a module message with extra text before or after it
// still fails.
bool allowed_line(const std::string& line) {
    static const std::regex allowed[] = {
        std::regex(R"(illegal filename '.*')"),
        std::regex(R"(can't find '.*')"),
        // The recorded size is unsigned; the buffer's size and the length written are not.
        std::regex(R"(file size error '.*' \d+ [<>] -?\d+)"),
        std::regex(R"(file size mismatch '.*' \d+ != -?\d+ \.\.\. ignored)"),
        std::regex(R"(illegal cluster 0x[0-9A-F]+)"),
        std::regex(R"(can't get sector from cluster 0x[0-9A-F]+)"),
        std::regex(
            R"(DEBUG: [^]{11} [ \-\d]{10,} \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [rhsvda-]{6} [0-9A-F]{4,})"),
        std::regex(R"('.*' is not directory)"),
    };
    // Any one pattern is enough; an empty line matches none of them and is rejected.
    for (const std::regex& pattern : allowed) {
        if (std::regex_match(line, pattern))
            return true;
    }
    return false;
}

// Fails the test for any printed line that is not one of the module's messages.
void expect_only_module_lines(const std::string& output, const std::string& context) {
    // getline splits on newlines only, so output without a trailing newline still gives its last
    // line, and empty output gives no lines and no failures.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(allowed_line(line)) << context << ": unexpected line '" << line << "'";
    }
}

// The name an entry would be asked for by: "BASE.EXT" with blanks dropped.
std::string entry_name(const uint8_t* entry) {
    // Bytes 0-7 of an entry are the base name and 8-10 the extension; either may hold any byte,
    // NULs included, after damage.
    std::string base(reinterpret_cast<const char*>(entry), 8);
    std::string extension(reinterpret_cast<const char*>(entry + 8), 3);
    // find returns npos when there is no NUL, and substr(0, npos) then keeps the whole field.
    base = base.substr(0, base.find('\0'));
    extension = extension.substr(0, extension.find('\0'));
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // field is erased. Example: "INNER   " gives "INNER".
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    // In a FAT entry a first byte of 0x05 stands for a name that really begins with 0xE5, because
    // 0xE5 itself marks a deleted entry.
    if (!base.empty() && static_cast<uint8_t>(base[0]) == 0x05)
        base[0] = static_cast<char>(0xE5);
    // With no extension left the dot is dropped, so "NESTED     " is asked for as "NESTED" and
    // "INNER   BIN" as "INNER.BIN".
    return extension.empty() ? base : base + "." + extension;
}

// A name with a byte below 0x20, such as a newline, can split a printed message over two lines
// that no pattern matches, so such names skip the line check.
bool has_control_bytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Uses every root entry of an opened image the ways a caller can.
void exercise_every_entry(fat_volume* volume, const std::string& context) {
    // The destination has 64 bytes beyond the size given to the read, all kept at the canary
    // value, so a write past the buffer shows up as a changed byte.
    constexpr int32_t buffer_size = 65536;
    constexpr uint8_t canary = 0xCD;
    std::vector<uint8_t> destination(buffer_size + 64);
    const std::vector<uint8_t> source = pattern_bytes(buffer_size, 77);
    // The entry count and root sector come from the opened record, so the damaged root is walked
    // exactly as the module sees it, deleted and garbage entries included.
    for (int32_t index = 0; index < volume->geometry.root_dir_entries; ++index) {
        const uint8_t* entry = volume->image +
                               fat_sector_offset(volume, volume->geometry.root_dir_sector) +
                               index * fat_entry_length;
        const std::string name = entry_name(entry);
        const uint32_t recorded = fat_entry_size(entry);
        // Refilled for each entry, so a stray byte is charged to the entry that wrote it and not
        // to an earlier one.
        std::fill(destination.begin(), destination.end(), canary);
        std::string output = capture_stdout([&] {
            // All calls run inside capture_stdout, so every message they print is gathered for the
            // line check after the lambda.
            const int64_t size = fat_volume_file_size(volume, name.c_str(), 1);
            const int read =
                fat_volume_read_file(volume, name.c_str(), destination.data(), buffer_size, 1);
            // Whatever the damage, a read must end in 0 or -1; any other value fails here.
            EXPECT_TRUE(read == 0 || read == -1);
            // The write happens only for a size the module reports that fits the 65536-byte
            // source, so the write never asks for more bytes than source holds.
            if (size >= 0 && size <= buffer_size) {
                EXPECT_GE(fat_volume_write_file(volume, name.c_str(), source.data(),
                                                static_cast<int32_t>(size), 1),
                          -1);
            }
            // cluster and budget receive the walk's outputs and are reused by the second walk; the
            // result is only required to be no lower than -1.
            int32_t cluster = 0, budget = 0;
            EXPECT_GE(fat_volume_walk_path(volume, name.c_str(), &cluster, &budget, 1), -1);
            // Huge budgets are bounded too (see the path walk tests), but slow for a sweep.
            if (recorded < (1u << 20)) {
                // Appending "/X" asks the walk to enter the entry as a directory, so file entries
                // reach the "is not directory" path and damaged directories are searched for a
                // child.
                fat_volume_walk_path(volume, (name + "/X").c_str(), &cluster, &budget, 1);
            }
        });
        // Nothing lands past the recorded size, nor past the buffer.
        const size_t copied = std::min<size_t>(recorded, buffer_size);
        EXPECT_TRUE(std::all_of(destination.begin() + static_cast<long>(copied), destination.end(),
                                [&](uint8_t b) { return b == canary; }))
            << context << " entry " << index;
        // The index goes into the message above because a damaged name can be empty or
        // unprintable.
        if (!has_control_bytes(name))
            expect_only_module_lines(output, context + " entry " + name);
    }
}

TEST(DiskSweep, TruncatedImagesAreRefused) {
    // All lengths of all layouts are written to the same path in turn.
    scratch_dir dir;
    const std::filesystem::path path = dir / "cut.fdi";
    for (fat12_layout layout : sweep_layouts) {
        const std::vector<uint8_t> image = sweep_image(layout);
        // Zero and one byte, one sector, around the 4096-byte header, mid-image, and one byte
        // either side of the right size; the two last ones are longer than the image.
        std::vector<size_t> lengths = {0,
                                       1,
                                       511,
                                       4095,
                                       4096,
                                       4097,
                                       10000,
                                       image.size() - 1,
                                       image.size() + 1,
                                       image.size() + 4096};
        // The step of 65536 + 511 moves each further cut away from sector boundaries, adding odd
        // lengths across the whole image.
        for (size_t length = 65536; length < image.size(); length += 65536 + 511) {
            lengths.push_back(length);
        }
        for (size_t length : lengths) {
            // Copies at most the image's own bytes; resize then pads with zeros when the length is
            // above the image size, so those cases are longer files, not copies past its end.
            std::vector<uint8_t> cut(
                image.begin(), image.begin() + static_cast<long>(std::min(length, image.size())));
            cut.resize(length, 0);
            opened_image opened(path, cut);
            EXPECT_EQ(opened.result, -1) << length;
            // Only the empty file gives a read error; every other wrong length is an unsupported
            // image.
            EXPECT_EQ(opened.output, (length == 0 ? "read error '" : "unsupported image '") +
                                         path.string() + "'\n")
                << length;
            // A refused open leaves no image and no decoded table behind.
            EXPECT_EQ(opened.volume.image, nullptr);
            EXPECT_EQ(opened.volume.fat, nullptr);
        }
    }
}

TEST(DiskSweep, RandomDamageEndsInModuleMessages) {
    scratch_dir dir;
    const std::filesystem::path path = dir / "damaged.fdi";
    // Layout cycles with round % 3 and the mode with round / 3 % 4, so each mode runs three
    // consecutive rounds, one per layout, and 48 rounds give each layout and mode pair four times.
    for (uint32_t round = 0; round < 48; ++round) {
        const fat12_layout layout = sweep_layouts[round % 3];
        const fat12_geometry g = fat12_geometry_of(layout);
        std::vector<uint8_t> image = sweep_image(layout);
        // A new seed per round gives each round different noise; the noise is as long as the
        // image, so every index used below stays inside it.
        const std::vector<uint8_t> noise = pattern_bytes(image.size(), 1000 + round);
        // The first FAT starts after the 4096-byte header and one reserved sector. Example for
        // 1440 sectors: 4096 + 512 = 4608, with 3 * 512 = 1536 FAT bytes.
        const size_t fat_start = 4096 + g.bytes_per_sector;
        const size_t fat_bytes = g.sectors_per_fat * g.bytes_per_sector;
        const size_t root_start = fat12_root_entry_offset(layout, 0);
        const size_t root_bytes = g.root_entries * 32;
        const size_t system_end = root_start + root_bytes;
        std::string mode;
        switch (round / 3 % 4) {
            case 0:  // scattered flips in the boot sector, the FATs and the root directory
                mode = "flips";
                for (size_t i = 0; i < 64; ++i) {
                    // Two noise bytes make a 16-bit value reduced into the span from the header's
                    // end to the root's end, so flips land in the boot sector, either FAT or the
                    // root.
                    const size_t at =
                        4096 + (noise[2 * i] << 8 | noise[2 * i + 1]) % (system_end - 4096);
                    // The OR with 1 keeps the mask nonzero, so each chosen byte is really changed.
                    image[at] ^= noise[i + 200] | 1;
                }
                break;
            case 1:  // a FAT of random values: chains loop and point anywhere
                mode = "random FAT";
                std::copy_n(noise.begin(), fat_bytes, image.begin() + static_cast<long>(fat_start));
                break;
            case 2:  // random FAT and random root directory
                mode = "random FAT and root";
                std::copy_n(noise.begin(), fat_bytes, image.begin() + static_cast<long>(fat_start));
                // The root gets the noise that follows the FAT's, so the two regions receive
                // different bytes.
                std::copy_n(noise.begin() + static_cast<long>(fat_bytes), root_bytes,
                            image.begin() + static_cast<long>(root_start));
                break;
            default:  // random subdirectory contents and flips anywhere
                mode = "flips anywhere";
                std::copy_n(noise.begin(), 2048,
                            image.begin() + static_cast<long>(fat12_cluster_offset(layout, 10)));
                for (size_t i = 0; i < 256; ++i) {
                    // Three noise bytes make a 24-bit value reduced modulo the image size, so any
                    // byte, boot sector and data included, can be overwritten.
                    const size_t at = (static_cast<size_t>(noise[3 * i]) << 16 |
                                       noise[3 * i + 1] << 8 | noise[3 * i + 2]) %
                                      image.size();
                    image[at] = noise[i + 5000];
                }
                break;
        }
        const std::string context = "round " + std::to_string(round) + " " + mode;
        opened_image opened(path, image);
        // Damage never changes the length, and the assertion requires the open to succeed whatever
        // bytes were changed, so every round goes on to use its entries.
        ASSERT_EQ(opened.result, 0) << context << ": " << opened.output;
        exercise_every_entry(&opened.volume, context);
    }
}

}  // namespace
