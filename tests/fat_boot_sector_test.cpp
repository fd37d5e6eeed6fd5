// The boot sector's parameter block: followed when every field is plausible and the volume fits
// the disk, refused otherwise.
#include "disk/fat_boot_sector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "fat12_builder.h"
#include "test_support.h"

namespace {

// Bytewise comparison of the whole structure, every field included.
bool same_geometry(const fat_geometry& a, const fat_geometry& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FatBootSector, TheBuildersLayoutsGiveTheSizeTablesGeometry) {
    struct layout_case {
        fat12_layout layout;
        fat_geometry expected;
    };
    const layout_case cases[] = {
        {fat12_layout::sectors_1232, {77, 2, 8, 1024, 1232, 1, 2, 5, 192, 6, 11, 1}},
        {fat12_layout::sectors_1440, {80, 2, 9, 512, 1440, 1, 3, 7, 112, 7, 14, 2}},
        {fat12_layout::sectors_1280, {80, 2, 8, 512, 1280, 1, 2, 5, 112, 7, 12, 2}},
    };
    for (const layout_case& c : cases) {
        // Header 0 puts the boot sector at byte 0 of the buffer.
        const std::vector<uint8_t> image = build_fat12_image(c.layout, {}, 0);
        fat_geometry geometry{};
        ASSERT_EQ(fat_layout_from_boot_sector(image.data(), image.size(), &geometry), 0);
        EXPECT_TRUE(same_geometry(geometry, c.expected));
        // The first FAT follows the one reserved sector.
        EXPECT_TRUE(fat_starts_with_media_mark(image.data() + c.expected.bytes_per_sector));
    }
}

TEST(FatBootSector, ImplausibleOrInconsistentFieldsAreRefused) {
    const std::vector<uint8_t> good = build_fat12_image(fat12_layout::sectors_1440, {}, 0);
    struct damage_case {
        const char* what;
        int offset;
        uint32_t value;
        int width;
    };
    // Each case overwrites one field of the parameter block at its standard offset; the last one
    // changes sectors per cluster so that the cluster count grows.
    const damage_case cases[] = {
        {"bytes per sector not a power of two", 0x0B, 500, 2},
        {"no sectors per cluster", 0x0D, 0, 1},
        {"three sectors per cluster", 0x0D, 3, 1},
        {"no reserved sectors", 0x0E, 0, 2},
        {"no FAT", 0x10, 0, 1},
        {"no root entries", 0x11, 0, 2},
        {"larger than the disk", 0x13, 1441, 2},
        {"media byte below 0xF0", 0x15, 0x12, 1},
        {"no FAT sectors", 0x16, 0, 2},
        {"FAT too short for the clusters", 0x16, 1, 2},
        {"no sectors per track", 0x18, 0, 2},
        {"three heads", 0x1A, 3, 2},
        {"FAT16 cluster count", 0x0D, 1, 1},
    };
    fat_geometry geometry{};
    ASSERT_EQ(fat_layout_from_boot_sector(good.data(), good.size(), &geometry), 0);
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = good;
        // width picks a single byte or a little-endian 16-bit store.
        if (c.width == 1)
            image[c.offset] = static_cast<uint8_t>(c.value);
        else
            store_le16(image.data() + c.offset, c.value);
        if (std::strcmp(c.what, "FAT16 cluster count") == 0) {
            // 1 sector per cluster over 8,000 sectors is beyond FAT12's 4,084 clusters.
            store_le16(image.data() + 0x13, 8000);
            // Growing the buffer to the new total keeps the volume inside the disk, so the refusal
            // comes from the cluster count alone.
            image.resize(8000 * 512);
        }
        EXPECT_EQ(fat_layout_from_boot_sector(image.data(), image.size(), &geometry), -1);
    }
    // Random bytes are no parameter block, and no FAT begins there.
    const std::vector<uint8_t> noise = [] {
        // A fixed-seed linear congruential sequence taking bits 16-23 of each state, so the bytes
        // are the same on every run.
        std::vector<uint8_t> bytes(4096);
        uint32_t state = 1;
        for (uint8_t& b : bytes) {
            state = state * 1103515245u + 12345u;
            b = static_cast<uint8_t>(state >> 16);
        }
        return bytes;
    }();
    EXPECT_EQ(fat_layout_from_boot_sector(noise.data(), 1261568, &geometry), -1);
    EXPECT_FALSE(fat_starts_with_media_mark(noise.data() + 1024));
}

}  // namespace
