// Opening a disk image from bytes in memory must give what opening the same bytes from a
// file gives: the same record, the same table, the same messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/fat_files.h"
#include "disk/fat_volume.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "test_support.h"

namespace {

// Compares every byte with a value-initialised record, so a failed open must have zeroed the whole
// record.
bool record_is_zero(const fat_volume& volume) {
    const fat_volume zero{};
    return std::memcmp(&volume, &zero, sizeof volume) == 0;
}

// Every field but the two owned pointers, then the contents behind the pointers.
void expect_same_volume(const fat_volume& a, const fat_volume& b) {
    // Copies with the owned pointers nulled, so memcmp compares only the other fields. The buffers
    // behind the pointers are compared by content below: file_size bytes of image and
    // fat_entry_count int32_t entries of the table.
    fat_volume a_fields = a;
    fat_volume b_fields = b;
    a_fields.image = b_fields.image = nullptr;
    a_fields.fat = b_fields.fat = nullptr;
    a_fields.container.sectors = b_fields.container.sectors = nullptr;
    EXPECT_EQ(std::memcmp(&a_fields, &b_fields, sizeof a_fields), 0);
    if (a.image != nullptr && b.image != nullptr) {
        EXPECT_EQ(std::memcmp(a.image, b.image, static_cast<size_t>(a.file_size)), 0);
        EXPECT_EQ(
            std::memcmp(a.fat, b.fat, static_cast<size_t>(fat_entry_count(&a)) * sizeof(int32_t)),
            0);
    } else {
        // When either side has no image, both must have none.
        EXPECT_EQ(a.image, b.image);
    }
}

TEST(DiskMemoryOpen, AgreesWithOpeningTheSameBytesFromAFile) {
    scratch_dir dir;
    const std::vector<fat12_file> files = {{"MAP.DAT", pattern_bytes(5000, 1)},
                                           {"HEAP.DAT", pattern_bytes(700, 2)}};
    struct image_case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t header_offset;
    };
    // 100u - 0xA0000u wraps to 4294312036 in unsigned arithmetic.
    std::vector<image_case> cases = {
        {"1232 sectors", build_fat12_image(fat12_layout::sectors_1232, files), 4096},
        {"1440 sectors", build_fat12_image(fat12_layout::sectors_1440, files), 4096},
        {"1280 sectors, raw", build_fat12_image(fat12_layout::sectors_1280, files, 0), 0},
        {"one byte long", build_fat12_image(fat12_layout::sectors_1280, files), 4096},
        {"small", std::vector<uint8_t>(100), 4096},
        {"wrapping header length", std::vector<uint8_t>(100), 100u - 0xA0000u},
    };
    // Makes case 3 one byte longer than the builder produced.
    cases[3].bytes.push_back(0);
    for (const image_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = dir / "disk.fdi";
        // Writes the bytes to the path and opens them as a file, keeping the result, the printed
        // output and the record for comparison.
        opened_image from_file(path, c.bytes, c.header_offset);
        fat_volume from_memory;
        // Filling with 0x5A makes any field the open leaves unset differ from the record opened
        // from the file.
        std::memset(&from_memory, 0x5A, sizeof from_memory);  // the open must clear it
        std::vector<uint8_t> bytes = c.bytes;
        int result = 0;
        const std::string output = capture_stdout([&] {
            result = fat_volume_open_memory(&from_memory, bytes.data(), bytes.size(), path.c_str(),
                                            c.header_offset);
        });
        // Zeroing the caller's buffer after the open makes the image comparison fail if the record
        // still points into it.
        std::fill(bytes.begin(), bytes.end(), 0);  // the record must hold its own copy
        EXPECT_EQ(result, from_file.result);
        EXPECT_EQ(output, from_file.output);
        expect_same_volume(from_memory, from_file.volume);
        // On success MAP.DAT must read back whole; on failure the record must be all zero bytes.
        if (result == 0) {
            std::vector<uint8_t> map(5000);
            EXPECT_EQ(fat_volume_read_file(&from_memory, "MAP.DAT", map.data(), 5000, 0), 0);
            EXPECT_EQ(map, pattern_bytes(5000, 1));
        } else {
            EXPECT_TRUE(record_is_zero(from_memory));
        }
        fat_volume_free(&from_memory, 0);
    }
}

TEST(DiskMemoryOpen, NoBytesIsAnUnsupportedImage) {
    fat_volume volume{};
    int result = 0;
    const std::string output = capture_stdout(
        [&] { result = fat_volume_open_memory(&volume, nullptr, 0, "empty", 4096); });
    // An empty buffer gives -1 and the same message as an unsupported file, and leaves the record
    // zero.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output, "unsupported image 'empty'\n");
    EXPECT_TRUE(record_is_zero(volume));
}

}  // namespace
