// Images made by mkfs.fat and filled by mcopy, in the three accepted layouts: every file
// must come out of the disk module exactly as mcopy reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/fat_files.h"
#include "disk/fat_volume.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "test_support.h"
#include "tiles/disk_tiles.h"
#include "tiles/scoped_tile_sheet.h"

namespace {

struct tool_layout {
    const char* mkfs_flags;  // gives exactly the layout below
    uint32_t kilobytes;
    uint32_t bytes_per_sector, sectors_per_cluster, sectors_per_fat, root_entries, total_sectors;
    int32_t cluster_count;
};

const tool_layout tool_layouts[] = {
    {"-F 12 -S 1024 -s 1 -R 1 -f 2 -r 192 -g 2/8 -M 0xFE -a", 1232, 1024, 1, 2, 192, 1232, 1221},
    {"-F 12 -S 512 -s 2 -R 1 -f 2 -r 112 -g 2/9 -M 0xF9 -a", 720, 512, 2, 3, 112, 1440, 713},
    {"-F 12 -S 512 -s 2 -R 1 -f 2 -r 112 -g 2/8 -M 0xFB -a", 640, 512, 2, 2, 112, 1280, 634},
};

uint32_t le16(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | static_cast<uint32_t>(bytes[at + 1]) << 8;
}

// Runs a command in the folder and fails the test when it does not succeed.
void run_ok(const std::string& command, const scratch_dir& dir) {
    const command_result result = run_command("MTOOLS_SKIP_CHECK=1 " + command, dir.path());
    ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
}

// Clusters of the chain that starts at first, up to the end mark.
std::vector<int32_t> chain_of(const fat_volume* volume, int32_t first) {
    std::vector<int32_t> chain;
    for (int32_t c = first; c >= 2 && c <= 0xFEF && chain.size() < 5000;
         c = fat_next_cluster(volume, c)) {
        chain.push_back(c);
    }
    return chain;
}

TEST(DiskWithRealTools, FilesComeBackAsMcopyReadsThem) {
    if (!have_program("mkfs.fat") || !have_program("mcopy") || !have_program("mdel")) {
        GTEST_SKIP() << "mkfs.fat or mtools not installed";
    }
    for (const tool_layout& layout : tool_layouts) {
        SCOPED_TRACE(layout.mkfs_flags);
        scratch_dir dir;
        run_ok(std::string("mkfs.fat --invariant ") + layout.mkfs_flags + " -C disk.raw " +
                   std::to_string(layout.kilobytes) + " >/dev/null",
               dir);

        // The boot sector mkfs.fat wrote has exactly the layout the module assumes.
        std::vector<uint8_t> raw = read_file_bytes(dir / "disk.raw");
        ASSERT_EQ(raw.size(), static_cast<size_t>(layout.total_sectors) * layout.bytes_per_sector);
        EXPECT_EQ(le16(raw, 11), layout.bytes_per_sector);
        EXPECT_EQ(raw[13], layout.sectors_per_cluster);
        EXPECT_EQ(le16(raw, 14), 1u);  // reserved sectors
        EXPECT_EQ(raw[16], 2);         // FAT copies
        EXPECT_EQ(le16(raw, 17), layout.root_entries);
        EXPECT_EQ(le16(raw, 19), layout.total_sectors);
        EXPECT_EQ(le16(raw, 22), layout.sectors_per_fat);

        // Fill, delete one file, then write a larger one: it takes the hole and goes on
        // behind the later files, so its chain is fragmented.
        const std::map<std::string, size_t> sizes = {
            {"A.BIN", 3000}, {"B.BIN", 2100}, {"C.BIN", 5000},     {"EMPTY.DAT", 0},
            {"ODD.TXT", 1},  {"D.BIN", 7000}, {"LOWER.DAT", 1500}, {"EXACT.BIN", 1024},
        };
        std::map<std::string, std::vector<uint8_t>> contents;
        for (const auto& [name, size] : sizes) {
            contents[name] = pattern_bytes(size, static_cast<uint32_t>(20 + contents.size()));
            write_file_bytes(dir / name, contents[name]);
        }
        for (const char* name : {"A.BIN", "B.BIN", "C.BIN", "EMPTY.DAT", "ODD.TXT"}) {
            run_ok(std::string("mcopy -i disk.raw ") + name + " ::" + name, dir);
        }
        run_ok("mdel -i disk.raw ::B.BIN", dir);
        for (const char* name : {"D.BIN", "LOWER.DAT", "EXACT.BIN"}) {
            run_ok(std::string("mcopy -i disk.raw ") + name + " ::" + name, dir);
        }

        // Store one name in lower case, as some tools of the time did.
        raw = read_file_bytes(dir / "disk.raw");
        const size_t root = (1 + 2 * layout.sectors_per_fat) * layout.bytes_per_sector;
        bool patched = false;
        for (size_t at = root; at < root + layout.root_entries * 32; at += 32) {
            if (std::memcmp(&raw[at], "LOWER   DAT", 11) == 0) {
                std::memcpy(&raw[at], "lower   dat", 11);
                raw[at + 12] = 0;  // no case flags: the bytes themselves are lower case
                patched = true;
            }
        }
        ASSERT_TRUE(patched);
        std::vector<uint8_t> image = pattern_bytes(4096, 99);  // a header of any content
        image.insert(image.end(), raw.begin(), raw.end());
        write_file_bytes(dir / "disk.fdi", image);

        opened_image opened(dir / "disk.fdi");
        ASSERT_EQ(opened.result, 0) << opened.output;
        EXPECT_EQ(opened.volume.cluster_count, layout.cluster_count);
        const fat_volume* v = &opened.volume;

        for (const auto& [name, size] : sizes) {
            if (name == "B.BIN")
                continue;
            const std::string stored = name == "LOWER.DAT" ? "lower.dat" : name;
            SCOPED_TRACE(stored);
            run_ok("mcopy -n -i disk.fdi@@4096 ::" + stored + " out.bin", dir);
            const std::vector<uint8_t> expected = read_file_bytes(dir / "out.bin");
            ASSERT_EQ(expected, contents.at(name));
            EXPECT_EQ(fat_volume_file_size(v, name.c_str(), 1), static_cast<int32_t>(size));
            std::vector<uint8_t> got(size + 8, 0xCD);
            int result = -1;
            EXPECT_EQ(capture_stdout([&] {
                          result = fat_volume_read_file(v, name.c_str(), got.data(),
                                                        static_cast<int32_t>(size), 1);
                      }),
                      "");
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
            EXPECT_EQ(std::count(got.begin() + static_cast<long>(size), got.end(), 0xCD), 8);
        }

        // The deleted file is gone; the lower-case name needs case folding or its own case.
        EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(fat_volume_file_size(v, "B.BIN", 1), -1); }),
                  "can't find 'B.BIN'\n");
        EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(fat_volume_file_size(v, "LOWER.DAT", 0), -1); }),
                  "can't find 'LOWER.DAT'\n");
        EXPECT_EQ(fat_volume_file_size(v, "lower.dat", 0), 1500);

        // The empty file has no cluster at all.
        char packed[12];
        ASSERT_EQ(fat_pack_name(packed, "EMPTY.DAT"), 0);
        const uint8_t* empty = fat_find_entry(v, -1, v->geometry.root_dir_entries, packed, 0);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(fat_entry_cluster(empty), 0);

        // D.BIN really is fragmented: seven clusters, not one run.
        ASSERT_EQ(fat_pack_name(packed, "D.BIN"), 0);
        const uint8_t* d = fat_find_entry(v, -1, v->geometry.root_dir_entries, packed, 0);
        ASSERT_NE(d, nullptr);
        const std::vector<int32_t> chain = chain_of(v, fat_entry_cluster(d));
        ASSERT_EQ(chain.size(), 7u);
        EXPECT_FALSE(std::adjacent_find(chain.begin(), chain.end(),
                                        [](int32_t a, int32_t b) { return b != a + 1; }) ==
                     chain.end())
            << "chain is contiguous";
    }
}

// The game's files at the very end of a full disk: the last file's chain ends in the last
// cluster of the data area (cluster_count + 1), whose sectors lie on the disk and which
// mtools reads. The maps and tiles load from it, and every file reads as mcopy reads it.
TEST(DiskWithRealTools, GameFilesInTheLastClustersAreRead) {
    if (!have_program("mkfs.fat") || !have_program("mcopy")) {
        GTEST_SKIP() << "mkfs.fat or mtools not installed";
    }
    // Copied in this order, so that MAP.DAT comes last and takes the last two clusters.
    const std::vector<std::pair<std::string, size_t>> game_files = {
        {"U2TILE.BIN", 115 * 512},    {"U2TILE.BI1", 13 * 512},   {"U2TILE.BI2", 13 * 512},
        {"HEAP.DAT", heap_file_size}, {"MAP.DAT", map_file_size},
    };
    size_t game_clusters = 0;
    for (const auto& [name, size] : game_files) game_clusters += (size + 1023) / 1024;
    for (const tool_layout& layout : tool_layouts) {
        SCOPED_TRACE(layout.mkfs_flags);
        scratch_dir dir;
        run_ok(std::string("mkfs.fat --invariant ") + layout.mkfs_flags + " -C disk.raw " +
                   std::to_string(layout.kilobytes) + " >/dev/null",
               dir);
        // A filler takes every cluster the game's files leave (clusters are 1024 bytes).
        write_file_bytes(dir / "FILL.BIN",
                         pattern_bytes((layout.cluster_count - game_clusters) * 1024, 1));
        run_ok("mcopy -i disk.raw FILL.BIN ::FILL.BIN", dir);
        uint32_t seed = 2;
        for (const auto& [name, size] : game_files) {
            write_file_bytes(dir / name, pattern_bytes(size, seed++));
            run_ok("mcopy -i disk.raw " + name + " ::" + name, dir);
        }
        std::vector<uint8_t> image(4096, 0);
        const std::vector<uint8_t> raw = read_file_bytes(dir / "disk.raw");
        image.insert(image.end(), raw.begin(), raw.end());
        write_file_bytes(dir / "disk.fdi", image);

        opened_image opened(dir / "disk.fdi");
        ASSERT_EQ(opened.result, 0) << opened.output;
        const fat_volume* v = &opened.volume;
        char packed[12];
        ASSERT_EQ(fat_pack_name(packed, "MAP.DAT"), 0);
        const uint8_t* map = fat_find_entry(v, -1, v->geometry.root_dir_entries, packed, 0);
        ASSERT_NE(map, nullptr);
        const std::vector<int32_t> chain = chain_of(v, fat_entry_cluster(map));
        ASSERT_FALSE(chain.empty());
        ASSERT_EQ(chain.back(), layout.cluster_count + 1) << "the fixture misses the last cluster";

        for (const auto& [name, size] : game_files) {
            SCOPED_TRACE(name);
            run_ok("mcopy -n -i disk.fdi@@4096 ::" + name + " out.bin", dir);
            const std::vector<uint8_t> expected = read_file_bytes(dir / "out.bin");
            ASSERT_EQ(expected.size(), size);
            std::vector<uint8_t> got(size);
            int result = -1;
            EXPECT_EQ(capture_stdout([&] {
                          result = fat_volume_read_file(v, name.c_str(), got.data(),
                                                        static_cast<int32_t>(size), 1);
                      }),
                      "");
            EXPECT_EQ(result, 0);
            EXPECT_EQ(got, expected);
        }

        // The whole load, as a run does it.
        const std::string path = (dir / "disk.fdi").string();
        auto records = std::make_unique<map_record[]>(map_count);
        scoped_tile_sheet shapes;
        scoped_tile_sheet masks;
        int maps = -1;
        int tiles = -1;
        EXPECT_EQ(capture_stdout([&] {
                      maps = read_map_data(path.c_str(), 4096, map_catalogue, records.get());
                      tiles = read_shapes_from_disk(path.c_str(), 4096, shapes.get(), masks.get());
                  }),
                  "");
        EXPECT_EQ(maps, 0);
        EXPECT_EQ(tiles, 0);
    }
}

}  // namespace
