// Opening disk images: geometry by size, FAT decoding, refusals, and the sector arithmetic.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "disk/fat_volume.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// The three layouts whose geometries are checked below.
constexpr fat12_layout all_layouts[] = {fat12_layout::sectors_1232, fat12_layout::sectors_1440,
                                        fat12_layout::sectors_1280};

// Compares every byte, the pointers included, against a value-initialised record.
bool record_is_zero(const fat_volume& volume) {
    const fat_volume zero{};
    return std::memcmp(&volume, &zero, sizeof volume) == 0;
}

// values follows the field order of fat_geometry so it can be compared element by element with the
// fields gathered from the record.
struct expected_geometry {
    fat12_layout layout;
    int32_t values[12];  // cylinders .. sectors_per_cluster, in record order
    int32_t cluster_count;
};

TEST(DiskVolume, EachAcceptedSizeSelectsItsGeometry) {
    // Derived values per row: root sector = 1 + 2 * FAT sectors (5, 7, 5), data start = root
    // sector + root sectors (11, 14, 12), clusters = (total - data start) / sectors per cluster,
    // e.g. (1440 - 14) / 2 = 713.
    const expected_geometry rows[] = {
        {fat12_layout::sectors_1232, {77, 2, 8, 1024, 1232, 1, 2, 5, 192, 6, 11, 1}, 1221},
        {fat12_layout::sectors_1440, {80, 2, 9, 512, 1440, 1, 3, 7, 112, 7, 14, 2}, 713},
        {fat12_layout::sectors_1280, {80, 2, 8, 512, 1280, 1, 2, 5, 112, 7, 12, 2}, 634},
    };
    scratch_dir dir;
    for (const expected_geometry& row : rows) {
        // Each geometry is opened both behind a 4096-byte header and as a bare image with header
        // 0.
        for (uint32_t header : {4096u, 0u}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(row.layout)) + " header " +
                         std::to_string(header));
            std::vector<uint8_t> image = build_fat12_image(row.layout, {}, header);
            // The container header is never looked at: any bytes will do.
            const std::vector<uint8_t> junk = pattern_bytes(header, 7);
            // With header 0 the junk is empty and nothing is overwritten.
            std::copy(junk.begin(), junk.end(), image.begin());
            opened_image opened(dir / "disk.fdi", image, header);
            ASSERT_EQ(opened.result, 0) << opened.output;
            EXPECT_EQ(opened.output, "");
            const fat_volume& v = opened.volume;
            EXPECT_EQ(v.header_offset, header);
            // file_size is the whole file, header included, not only the disk.
            EXPECT_EQ(v.file_size, static_cast<int32_t>(image.size()));
            // image holds the file from its first byte, so the header bytes are compared too.
            EXPECT_EQ(std::memcmp(v.image, image.data(), image.size()), 0);
            const fat_geometry& g = v.geometry;
            const int32_t got[12] = {g.cylinders,         g.heads,
                                     g.sectors_per_track, g.bytes_per_sector,
                                     g.total_sectors,     g.fat_start_sector,
                                     g.sectors_per_fat,   g.root_dir_sector,
                                     g.root_dir_entries,  g.root_dir_sectors,
                                     g.data_start_sector, g.sectors_per_cluster};
            EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(row.values)));
            EXPECT_EQ(v.cluster_count, row.cluster_count);
            ASSERT_NE(v.fat, nullptr);
            // FAT entry 0 carries the media byte in its low eight bits with the high nibble set,
            // and entry 1 is 0xFFF.
            EXPECT_EQ(v.fat[0], 0xF00 | fat12_geometry_of(row.layout).media);
            EXPECT_EQ(v.fat[1], 0xFFF);
        }
    }
}

TEST(DiskVolume, EveryFatEntryDecodesToTheStoredTwelveBits) {
    scratch_dir dir;
    for (fat12_layout layout : all_layouts) {
        SCOPED_TRACE(static_cast<int>(layout));
        std::vector<uint8_t> image = build_fat12_image(layout, {});
        const fat12_geometry g = fat12_geometry_of(layout);
        // Two pattern bytes per cluster are mixed into a 12-bit value, so entries take arbitrary
        // values, not just valid chains.
        const std::vector<uint8_t> values = pattern_bytes(2 * g.cluster_limit(), 3);
        for (uint32_t c = 0; c < g.cluster_limit(); ++c) {
            fat12_set_cluster(image, layout, c, (values[2 * c] << 4 | values[2 * c + 1]) & 0xFFF);
        }
        // The second FAT copy is never read.
        const size_t second_fat = 4096 + (1 + g.sectors_per_fat) * g.bytes_per_sector;
        // The decoded values below still match the first FAT, showing that these 0xAA bytes are
        // ignored.
        std::fill_n(image.begin() + static_cast<long>(second_fat), 16, 0xAA);
        opened_image opened(dir / "disk.fdi", image);
        ASSERT_EQ(opened.result, 0) << opened.output;
        // One table entry per cluster up to the builder's cluster limit, clusters 0 and 1
        // included.
        ASSERT_EQ(fat_entry_count(&opened.volume), static_cast<int32_t>(g.cluster_limit()));
        for (uint32_t c = 0; c < g.cluster_limit(); ++c) {
            ASSERT_EQ(opened.volume.fat[c], (values[2 * c] << 4 | values[2 * c + 1]) & 0xFFF)
                << "cluster " << c;
        }
    }
}

// Offset 4096 + 512 is the first FAT, and its bytes 3 to 5 hold entries 2 and 3.
TEST(DiskVolume, FatBytesDecodeInTriples) {
    scratch_dir dir;
    std::vector<uint8_t> image = build_fat12_image(fat12_layout::sectors_1440, {});
    // Read little-endian, the three bytes form 0x004003: entry 2 is the low twelve bits, 0x003,
    // and entry 3 the high twelve, 0x004.
    const uint8_t bytes[] = {0x03, 0x40, 0x00};
    std::copy(std::begin(bytes), std::end(bytes), image.begin() + 4096 + 512 + 3);
    opened_image opened(dir / "disk.fdi", image);
    ASSERT_EQ(opened.result, 0);
    EXPECT_EQ(opened.volume.fat[2], 0x003);
    EXPECT_EQ(opened.volume.fat[3], 0x004);
}

struct refusal_case {
    std::string what;
    std::vector<uint8_t> bytes;
    uint32_t header_offset;
    std::string message;  // printf format text with the path put in at %s
};

TEST(DiskVolume, RefusedFilesLeaveTheRecordZero) {
    scratch_dir dir;
    // Header plus a 1280-sector disk of 512-byte sectors: 4096 + 655360.
    const size_t size_1280 = 4096 + 655360;
    const std::vector<refusal_case> cases = {
        {"one byte short", std::vector<uint8_t>(size_1280 - 1), 4096, "unsupported image '%s'\n"},
        {"one byte long", std::vector<uint8_t>(size_1280 + 1), 4096, "unsupported image '%s'\n"},
        {"raw size with header expected", std::vector<uint8_t>(655360), 4096,
         "unsupported image '%s'\n"},
        {"small file", std::vector<uint8_t>(100), 4096, "unsupported image '%s'\n"},
        // A header length so large that a 32-bit sum would wrap onto the file's size.
        {"wrapping header length", std::vector<uint8_t>(100), 100u - 0xA0000u,
         "unsupported image '%s'\n"},
        {"empty file", {}, 4096, "read error '%s'\n"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = dir / "disk.fdi";
        opened_image opened(path, c.bytes, c.header_offset);
        EXPECT_EQ(opened.result, -1);
        // Builds the expected line by putting the path where %s stands.
        const std::string expected = c.message.substr(0, c.message.find("%s")) + path.string() +
                                     c.message.substr(c.message.find("%s") + 2);
        EXPECT_EQ(opened.output, expected);
        EXPECT_TRUE(record_is_zero(opened.volume));
    }
}

// A missing path, a directory and a FIFO are all refused with the same open error.
TEST(DiskVolume, OnlyRegularFilesAreOpened) {
    scratch_dir dir;
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    for (const std::filesystem::path& path : {dir / "missing.fdi", dir / "folder", fifo}) {
        fat_volume volume;
        // Filled with 0x5A, a nonzero pattern, so any field the failed open leaves unset is caught
        // by record_is_zero.
        std::memset(&volume, 0x5A, sizeof volume);  // open must clear whatever was there
        int result = 0;
        const std::string output =
            capture_stdout([&] { result = fat_volume_open(&volume, path.c_str(), 4096); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(output, "open error '" + path.string() + "'\n");
        EXPECT_TRUE(record_is_zero(volume));
        // Freeing the zeroed record with 0 must keep it zero.
        fat_volume_free(&volume, 0);
        EXPECT_TRUE(record_is_zero(volume));
    }
}

// The path of the image that shorten_image cuts to half its length.
std::filesystem::path image_to_shorten;

// Takes only FILE* because that is all the read hook is given, which is why the path comes from
// the global above.
void shorten_image(FILE*) {
    std::filesystem::resize_file(image_to_shorten,
                                 std::filesystem::file_size(image_to_shorten) / 2);
}

// Another program cuts the image after its size was taken and before it is read: the image's
// read error, never a signal (a mapping of the file would fault at the first page past the
// new end).
TEST(DiskVolume, ImageShortenedWhileOpenedIsAReadError) {
    scratch_dir dir;
    image_to_shorten = dir / "disk.fdi";
    write_file_bytes(image_to_shorten, build_fat12_image(fat12_layout::sectors_1232, {}));
    // Set just before the open and cleared right after, so no later test runs with it.
    platform_read_hook = shorten_image;
    fat_volume volume;
    int result = 0;
    const std::string output =
        capture_stdout([&] { result = fat_volume_open(&volume, image_to_shorten.c_str(), 4096); });
    platform_read_hook = nullptr;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output, "read error '" + image_to_shorten.string() + "'\n");
    EXPECT_TRUE(record_is_zero(volume));
    // Proves the hook ran: the 1232-sector image is 4096 + 1232 * 1024 = 1265664 bytes, halved to
    // 632832.
    EXPECT_EQ(std::filesystem::file_size(image_to_shorten), (4096u + 1261568u) / 2);
}

// No geometry takes more than header and largest disk: such a file is refused unread.
TEST(DiskVolume, FileLongerThanAnyDiskIsRefusedUnread) {
    scratch_dir dir;
    const std::filesystem::path path = dir / "long.fdi";
    write_file_bytes(path, build_fat12_image(fat12_layout::sectors_1232, {}));
    // One byte past header plus largest disk, 4096 + 1232 * 1024.
    std::filesystem::resize_file(path, 4096 + 1261568 + 1);
    // Static so the capture-free lambda below can count into it; reset each run because a static
    // keeps its value between runs.
    static int reads;
    reads = 0;
    platform_read_hook = [](FILE*) { ++reads; };
    opened_image opened(path);
    platform_read_hook = nullptr;
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(opened.result, -1);
    EXPECT_EQ(opened.output, "unsupported image '" + path.string() + "'\n");
    EXPECT_TRUE(record_is_zero(opened.volume));
}

TEST(DiskVolume, FileTooLargeForTheSizeFieldIsRefusedUnread) {
    scratch_dir dir;
    const std::filesystem::path path = dir / "huge.fdi";
    write_file_bytes(path, {});
    // 0x80001000 is 4097 above the largest int32_t, more than the record's 32-bit file_size can
    // hold.
    std::filesystem::resize_file(path, 0x80001000ull);  // sparse: takes no disk space
    opened_image opened(path);
    EXPECT_EQ(opened.result, -1);
    EXPECT_EQ(opened.output, "unsupported image '" + path.string() + "'\n");
    EXPECT_TRUE(record_is_zero(opened.volume));
}

// The record is filled by hand so fat_decode_table runs on a geometry no real image gives.
TEST(DiskVolume, FatCapacityBelowTheClusterCountIsRefused) {
    std::vector<uint8_t> image(4096 + 655360);
    fat_volume volume{};
    volume.header_offset = 4096;
    volume.image = image.data();
    volume.geometry.bytes_per_sector = 512;
    volume.geometry.total_sectors = 1280;
    volume.geometry.fat_start_sector = 1;
    // One 512-byte sector holds 512 * 2 / 3 = 341 twelve-bit entries; (1280 - 12) / 2 = 634 data
    // clusters plus clusters 0 and 1 need 636.
    volume.geometry.sectors_per_fat = 1;  // room for 341 entries, 636 needed
    volume.geometry.data_start_sector = 12;
    volume.geometry.sectors_per_cluster = 2;
    int result = 0;
    EXPECT_EQ(capture_stdout([&] { result = fat_decode_table(&volume); }),
              "can't calculate FAT size\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(volume.fat, nullptr);

    // The table holds an entry for each data cluster and for clusters 0 and 1: 339 data
    // clusters fill the 341 entries exactly, 340 do not fit.
    volume.geometry.sectors_per_cluster = 1;
    // 340 data clusters plus 2 make 342 entries, one more than 341.
    volume.geometry.total_sectors = 12 + 340;
    EXPECT_EQ(capture_stdout([&] { result = fat_decode_table(&volume); }),
              "can't calculate FAT size\n");
    EXPECT_EQ(result, -1);
    volume.geometry.total_sectors = 12 + 339;
    EXPECT_EQ(capture_stdout([&] { result = fat_decode_table(&volume); }), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(volume.cluster_count, 339);
    std::free(volume.fat);
    volume.fat = nullptr;

    // Without an image, and without a record, decoding fails silently.
    volume.image = nullptr;
    EXPECT_EQ(capture_stdout([&] { result = fat_decode_table(&volume); }), "");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(fat_decode_table(nullptr), -1);
}

TEST(DiskVolume, FreeReleasesOrClears) {
    scratch_dir dir;
    const std::filesystem::path path = dir / "disk.fdi";
    write_file_bytes(path, build_fat12_image(fat12_layout::sectors_1232, {}));
    // A malloc'ed record, freed with 1; it is not touched afterwards.
    auto* heap_record = static_cast<fat_volume*>(std::malloc(sizeof(fat_volume)));
    ASSERT_EQ(fat_volume_open(heap_record, path.c_str(), 4096), 0);
    fat_volume_free(heap_record, 1);

    fat_volume volume{};
    fat_volume_free(&volume, 0);  // a zero record is only cleared again
    EXPECT_TRUE(record_is_zero(volume));
    // A record that was opened and freed with 0 must end fully zero again.
    ASSERT_EQ(fat_volume_open(&volume, path.c_str(), 4096), 0);
    fat_volume_free(&volume, 0);
    EXPECT_TRUE(record_is_zero(volume));
}

// The arithmetic needs only the geometry of an opened record.
fat_volume opened_geometry(fat12_layout layout) {
    scratch_dir dir;
    opened_image opened(dir / "disk.fdi", build_fat12_image(layout, {}));
    // Only the geometry is kept; clearing the pointers keeps the arithmetic below away from image
    // and table memory.
    fat_volume copy = opened.volume;
    copy.image = nullptr;
    copy.fat = nullptr;
    return copy;
}

TEST(DiskVolume, SectorAndClusterArithmetic) {
    const fat_volume v1232 = opened_geometry(fat12_layout::sectors_1232);
    const fat_volume v1440 = opened_geometry(fat12_layout::sectors_1440);
    struct cluster_case {
        const fat_volume* volume;
        int32_t cluster, sector;             // fat_cluster_to_sector
        int32_t cylinder, head, chs_sector;  // fat_cluster_to_chs
    };
    // Derived values: 1232 sectors: sector = 11 + (c - 2); sector 11 is track 11 / 8 = 1, so
    // cylinder 0, head 1, sector 11 % 8 + 1 = 4. 1440 sectors: cluster 714 is 14 + 712 * 2 = 1438,
    // track 159, so cylinder 79, head 1, sector 8. 1222 and 714 are the last clusters; 1223 and
    // 715 fall outside the disk.
    const cluster_case cases[] = {
        {&v1232, 2, 11, 0, 1, 4},       {&v1232, 0, -1, 0, 0, 0},
        {&v1232, 1, -1, 0, 0, 0},       {&v1232, 1220, 1229, 76, 1, 6},
        {&v1232, 1221, 1230, 76, 1, 7}, {&v1232, 1222, 1231, 76, 1, 8},
        {&v1232, 1223, -1, 0, 0, 0},    {&v1232, -1, -1, 0, 0, 0},
        {&v1440, 2, 14, 0, 1, 6},       {&v1440, 3, 16, 0, 1, 8},
        {&v1440, 712, 1434, 79, 1, 4},  {&v1440, 714, 1438, 79, 1, 8},
        {&v1440, 715, -1, 0, 0, 0},
    };
    for (const cluster_case& c : cases) {
        SCOPED_TRACE("cluster " + std::to_string(c.cluster) + " of " +
                     std::to_string(c.volume->geometry.total_sectors));
        EXPECT_EQ(fat_cluster_to_sector(c.volume, c.cluster), c.sector);
        // Starting at -9 shows that an invalid cluster still sets all three outputs, to zero.
        int32_t cylinder = -9, head = -9, sector = -9;
        fat_cluster_to_chs(c.volume, c.cluster, &cylinder, &head, &sector);
        EXPECT_EQ(cylinder, c.cylinder);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(sector, c.chs_sector);
        // Valid clusters must round-trip through both sector and CHS form, landing on their first
        // sector (index 0); a null index pointer is accepted.
        if (c.sector != -1) {
            int32_t index = -9;
            EXPECT_EQ(fat_chs_to_cluster(c.volume, cylinder, head, sector, &index), c.cluster);
            EXPECT_EQ(index, 0);
            EXPECT_EQ(fat_sector_to_cluster(c.volume, c.sector, nullptr), c.cluster);
        }
    }
    // The second sector of a two-sector cluster, and sectors in front of the data area.
    int32_t index = -9;
    // (17 - 14) / 2 + 2 = 3, and (17 - 14) % 2 = 1 is the sector's place inside the cluster.
    EXPECT_EQ(fat_sector_to_cluster(&v1440, 17, &index), 3);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(fat_chs_to_cluster(&v1440, 0, 1, 9, &index), 3);  // logical sector 17
    EXPECT_EQ(index, 1);
    EXPECT_EQ(fat_sector_to_cluster(&v1440, 13, &index), 2);  // (13 - 14) / 2 rounds to 0
    // C++ division truncates toward zero, so (13 - 14) % 2 is -1.
    EXPECT_EQ(index, -1);
    // (0 - 14) / 2 + 2 = -5, with remainder 0.
    EXPECT_EQ(fat_sector_to_cluster(&v1440, 0, &index), -5);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(fat_chs_to_cluster(&v1232, 0, 0, 1, nullptr), -9);  // boot sector: (0 - 11) / 1 + 2

    EXPECT_EQ(fat_sector_offset(&v1232, 11), 4096u + 11u * 1024u);  // cluster 2 at byte 15,360
    EXPECT_EQ(fat_sector_offset(&v1440, 0), 4096u);
}

// 1280 sectors give 634 data clusters numbered 2 to 635, so the table has entries 0 to 635.
TEST(DiskVolume, NextClusterOnlyInsideTheTable) {
    scratch_dir dir;
    std::vector<uint8_t> image =
        build_fat12_image(fat12_layout::sectors_1280, {{"A.BIN", std::vector<uint8_t>(2000)}});
    fat12_set_cluster(image, fat12_layout::sectors_1280, 633, 0xABC);
    fat12_set_cluster(image, fat12_layout::sectors_1280, 635, 0x123);  // the last data cluster
    opened_image opened(dir / "disk.fdi", image);
    ASSERT_EQ(opened.result, 0);
    const fat_volume* v = &opened.volume;
    // A.BIN's 2000 bytes take two 1024-byte clusters: 2 links to 3, and 3 ends the chain with
    // 0xFFF; cluster 4 is unused.
    EXPECT_EQ(fat_next_cluster(v, 2), 3);
    EXPECT_EQ(fat_next_cluster(v, 3), 0xFFF);
    EXPECT_EQ(fat_next_cluster(v, 4), 0);
    // Stored values come back as they are, even ones that are no valid link.
    EXPECT_EQ(fat_next_cluster(v, 633), 0xABC);
    EXPECT_EQ(fat_next_cluster(v, 635), 0x123);
    // Past the last entry, and below zero, the result is -1.
    EXPECT_EQ(fat_next_cluster(v, 636), -1);
    EXPECT_EQ(fat_next_cluster(v, -1), -1);
}

TEST(DiskVolume, LittleEndianReaders) {
    // The leading 0x00 puts the reads at odd addresses; load_le32 at +2 takes 0x12, 0x78, 0x56,
    // 0xFF, lowest byte first.
    const uint8_t bytes[] = {0x00, 0x34, 0x12, 0x78, 0x56, 0xFF};
    EXPECT_EQ(load_le16(bytes + 1), 0x1234u);
    EXPECT_EQ(load_le32(bytes + 1), 0x56781234u);
    EXPECT_EQ(load_le32(bytes + 2), 0xFF567812u);
}

}  // namespace
