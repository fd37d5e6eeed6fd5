// Finding files by 8.3 name, copying them out of and into the image, saving, and walking
// directory paths, on small hand-built images.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "disk/fat_files.h"
#include "disk/fat_volume.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "test_support.h"

namespace {

// Every root-directory test opens an image in this layout. The 112-entry root is what the
// fat_find_entry budgets are measured against, so slot 111 is the last root slot and slot 112 is
// the first one of cluster 2.
constexpr fat12_layout root_layout = fat12_layout::sectors_1280;  // 112 root entries
// Destination buffers are filled with this byte before a read. Any byte past the expected copy
// length that no longer equals it shows the read wrote too far.
constexpr uint8_t canary = 0xCD;

// MAP.DAT's first bytes look like an entry named BEYOND.BIN, so that the first entry
// behind the root directory (the start of cluster 2) would match if the search overran.
std::vector<uint8_t> map_data() {
    // Only the 11-byte packed name field of the first 32-byte slot is overwritten, and the
    // remaining bytes keep the seed-1 pattern. Comparisons against MAP.DAT must therefore use
    // map_data() rather than pattern_bytes(3000, 1).
    std::vector<uint8_t> data = pattern_bytes(3000, 1);
    std::memcpy(data.data(), "BEYOND  BIN", 11);
    return data;
}
// Entries 10 and 111 are later pointed at cluster 8 with size 10, so reading them returns the same
// bytes SMALL.TXT holds.
const std::vector<uint8_t> small_data = pattern_bytes(10, 2);

// Root: MAP.DAT (clusters 2-4), THREE.BIN (5-7), EMPTY.DAT (size 0, cluster field 0xFFF),
// SMALL.TXT (8); a never-used entry at 4; "\x05SC.DAT" at 10; a deleted entry at 11; BIG.DAT
// and HUGE.DAT at 12 and 13, whose size fields (2 GiB, 4 GiB - 1) no volume can hold;
// LAST.BIN as the last root entry (111).
std::vector<uint8_t> root_image() {
    // The builder places the four files in root slots 0 to 3 on contiguous clusters. The 3000 and
    // 3072 bytes each take three 1024-byte clusters, and EMPTY.DAT takes none.
    std::vector<uint8_t> image =
        build_fat12_image(root_layout, {{"MAP.DAT", map_data()},
                                        {"THREE.BIN", pattern_bytes(3072, 3)},
                                        {"EMPTY.DAT", {}},
                                        {"SMALL.TXT", small_data}});
    // Pointers are taken from the vector by reference. None of the writes below resize it, so they
    // stay valid until the image is returned.
    auto entry = [&](uint32_t index) {
        return &image[fat12_root_entry_offset(root_layout, index)];
    };
    // Bytes 26 and 27 hold the entry's little-endian first-cluster field, so 0xFF then 0x0F store
    // 0x0FFF. The size stays 0, and the read cases expect success without that cluster being
    // followed.
    entry(2)[26] = 0xFF;
    entry(2)[27] = 0x0F;
    // A leading 0x05 stands for a name whose first byte is 0xE5, so a lookup of "\xE5SC.DAT" must
    // pack to this form to find it. The entry reuses SMALL.TXT's cluster 8 and 10-byte size.
    fat12_put_entry(entry(10), "\x05SC     DAT", 0x20, 8, 10);
    // The literal is split because "\xE5ELETED" would pull the following hex letter E into the
    // escape. A first byte of 0xE5 marks a deleted entry, which the lookup must not report.
    fat12_put_entry(entry(11),
                    "\xE5"
                    "ELETED DAT",
                    0x20, 8, 10);
    // The read and size paths print 0x80000000 and 0xFFFFFFFF as 2147483648 and 4294967295, so the
    // size field is handled as unsigned 32 bits rather than as int32_t.
    fat12_put_entry(entry(12), "BIG     DAT", 0x20, 8, 0x80000000);
    fat12_put_entry(entry(13), "HUGE    DAT", 0x20, 8, 0xFFFFFFFF);
    // Slot 4 is a never-used entry, so finding this one shows the root search does not stop there.
    fat12_put_entry(entry(111), "LAST    BIN", 0x20, 8, 10);
    return image;
}

// One fat_volume_read_file call. expected_size is passed as the buffer length and ignore_case as
// the flag. result and output are the exact return value and stdout text.
struct read_case {
    std::string name;
    int32_t expected_size;
    int ignore_case;
    int result;
    std::string output;
    size_t copied;  // bytes expected at the front of the destination
};

// One opened image serves every case, since reads never change it.
TEST(DiskFiles, ReadFileFindsCopiesAndRefuses) {
    scratch_dir dir;
    opened_image opened(dir / "disk.fdi", root_image());
    ASSERT_EQ(opened.result, 0) << opened.output;
    const std::vector<uint8_t> map = map_data();
    // A file larger than the buffer is refused with nothing copied (3000 > 2999). A smaller file
    // is copied in full with an ignored mismatch: 3000 != 4000 copies 3000 bytes. Names with more
    // than eight base or three extension characters are refused before any search, even with
    // ignore_case set.
    const std::vector<read_case> cases = {
        {"MAP.DAT", 3000, 0, 0, "", 3000},
        {"map.dat", 3000, 1, 0, "", 3000},
        {"map.dat", 3000, 0, -1, "can't find 'map.dat'\n", 0},
        {"MAP.DAT", 4000, 0, 0, "file size mismatch 'MAP.DAT' 3000 != 4000 ... ignored\n", 3000},
        {"MAP.DAT", 2999, 0, -1, "file size error 'MAP.DAT' 3000 > 2999\n", 0},
        {"THREE.BIN", 3072, 0, 0, "", 3072},
        {"EMPTY.DAT", 0, 0, 0, "", 0},  // its cluster field (0xFFF) is never looked at
        {"EMPTY.DAT", 5, 0, 0, "file size mismatch 'EMPTY.DAT' 0 != 5 ... ignored\n", 0},
        {"LAST.BIN", 10, 0, 0, "", 10},  // behind a never-used entry, last in the root
        {"BEYOND.BIN", 10, 0, -1, "can't find 'BEYOND.BIN'\n", 0},
        {"\xE5SC.DAT", 10, 0, 0, "", 10},  // searched as 0x05
        {"\xE5"
         "ELETED.DAT",
         10, 0, -1,
         "can't find '\xE5"
         "ELETED.DAT'\n",
         0},
        {"ABCDEFGH.DAT", 10, 0, -1, "can't find 'ABCDEFGH.DAT'\n", 0},
        {"ABCDEFGHI.DAT", 10, 0, -1, "illegal filename 'ABCDEFGHI.DAT'\n", 0},
        {"AB.DATA", 10, 1, -1, "illegal filename 'AB.DATA'\n", 0},
        // Sizes of 2 GiB and more are larger than any buffer, not negative.
        {"BIG.DAT", 4096, 0, -1, "file size error 'BIG.DAT' 2147483648 > 4096\n", 0},
        {"HUGE.DAT", 4096, 0, -1, "file size error 'HUGE.DAT' 4294967295 > 4096\n", 0},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.expected_size));
        // 4100 bytes covers the largest expected_size passed (4096), so even a copy of the full
        // claimed size stays inside the vector and is then caught by the canary check.
        std::vector<uint8_t> destination(4100, canary);
        int result = 0;
        const std::string output = capture_stdout([&] {
            result = fat_volume_read_file(&opened.volume, c.name.c_str(), destination.data(),
                                          c.expected_size, c.ignore_case);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(output, c.output);
        // The expected prefix is chosen by its length: 3000 is MAP.DAT's data, 10 is SMALL.TXT's
        // data reached through cluster 8, and any other length is THREE.BIN's seed-3 pattern. For
        // 0 this gives an empty vector, so only the canary check applies.
        const std::vector<uint8_t> expected = c.copied == 3000 ? map
                                              : c.copied == 10 ? small_data
                                                               : pattern_bytes(c.copied, 3);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), destination.begin()));
        // From the copied count to the end, every byte must still be the canary; for the 4000-byte
        // MAP.DAT request that means bytes 3000 onward.
        EXPECT_TRUE(std::all_of(destination.begin() + static_cast<long>(c.copied),
                                destination.end(), [](uint8_t b) { return b == canary; }));
    }
}

// fat_volume_file_size returns the directory size as int64_t, so HUGE.DAT's 0xFFFFFFFF comes back
// positive. That leaves -1 to signal a missing or illegal name, with the same messages as the read
// path.
TEST(DiskFiles, FileSizeOfRootFiles) {
    scratch_dir dir;
    opened_image opened(dir / "disk.fdi", root_image());
    ASSERT_EQ(opened.result, 0);
    struct size_case {
        const char* name;
        int ignore_case;
        int64_t size;
        std::string output;
    };
    const size_case cases[] = {
        {"MAP.DAT", 0, 3000, ""},
        {"HUGE.DAT", 0, 0xFFFFFFFF, ""},
        {"Map.Dat", 1, 3000, ""},
        {"EMPTY.DAT", 0, 0, ""},
        {"Map.Dat", 0, -1, "can't find 'Map.Dat'\n"},
        {"NINELONGS.D", 0, -1, "illegal filename 'NINELONGS.D'\n"},
    };
    for (const size_case& c : cases) {
        int64_t size = 0;
        EXPECT_EQ(capture_stdout(
                      [&] { size = fat_volume_file_size(&opened.volume, c.name, c.ignore_case); }),
                  c.output);
        EXPECT_EQ(size, c.size) << c.name;
    }
}

// fat_find_entry takes a directory cluster, an entry budget, an 11-byte packed name and a case
// flag. It returns a pointer to the matching 32-byte entry inside the image, or null.
TEST(DiskFiles, SearchBudgetBoundsTheRootDirectory) {
    scratch_dir dir;
    opened_image opened(dir / "disk.fdi", root_image());
    ASSERT_EQ(opened.result, 0);
    const fat_volume* v = &opened.volume;
    const uint8_t* last = v->image + fat12_root_entry_offset(root_layout, 111);
    // Cluster -1 and cluster 1 both search the root here. Budget 112 reaches slot 111, budget 111
    // stops one slot short, and budget 0 finds nothing, not even MAP.DAT in slot 0.
    EXPECT_EQ(fat_find_entry(v, -1, 112, "LAST    BIN", 0), last);
    EXPECT_EQ(fat_find_entry(v, 1, 112, "LAST    BIN", 0), last);
    EXPECT_EQ(fat_find_entry(v, -1, 111, "LAST    BIN", 0), nullptr);
    EXPECT_EQ(fat_find_entry(v, -1, 0, "MAP     DAT", 0), nullptr);
    // The root is one run of sectors: a larger budget goes on into the data area.
    EXPECT_EQ(fat_find_entry(v, -1, 112, "BEYOND  BIN", 0), nullptr);
    // Budget 113 reads slot 112, the first 32 bytes of cluster 2, where map_data planted the
    // BEYOND.BIN name.
    EXPECT_EQ(fat_find_entry(v, -1, 113, "BEYOND  BIN", 0),
              v->image + fat12_cluster_offset(root_layout, 2));
    EXPECT_EQ(fat_find_entry(v, -1, 112, "last    bin", 0), nullptr);
    // Packed names are compared as given, so lowercase matches only with the flag set to 1.
    EXPECT_EQ(fat_find_entry(v, -1, 112, "last    bin", 1), last);
    // A subdirectory cluster without a sector gives nothing.
    EXPECT_EQ(fat_find_entry(v, 636, 100, "MAP     DAT", 0), nullptr);
}

// A five-cluster file whose chain is broken at its second cluster in various ways.
struct chain_case {
    std::string what;
    // Written into byte 26 of root slot 0 only. Both values used fit in that low byte, and the
    // high byte stays 0 because CHAIN.BIN is built starting at cluster 2.
    uint32_t first_cluster;  // the entry's cluster field
    // Replaces the FAT link out of cluster 3; a value of 4 keeps the chain intact.
    uint32_t second_link;    // FAT value of cluster 3
    int result;
    std::string output;
    std::vector<uint32_t> clusters_copied;  // in order, whole 1024-byte clusters unless last
};

// CHAIN.BIN's 5000 bytes fill clusters 2 to 6, with 904 bytes in the last. Breaking the link out
// of cluster 3 lets clusters 2 and 3 be copied before the next value is rejected, because bytes
// are still owed.
TEST(DiskFiles, BrokenChainsFailAfterCopyingWhatTheyReached) {
    scratch_dir dir;
    const std::vector<uint8_t> chain_data = pattern_bytes(5000, 4);
    const std::vector<chain_case> cases = {
        {"intact", 2, 4, 0, "", {2, 3, 4, 5, 6}},
        {"ends early", 2, 0xFFF, -1, "illegal cluster 0xFFF\n", {2, 3}},
        {"bad mark", 2, 0xFF7, -1, "illegal cluster 0xFF7\n", {2, 3}},
        {"free cluster", 2, 0, -1, "illegal cluster 0x0\n", {2, 3}},
        {"no sector", 2, 636, -1, "can't get sector from cluster 0x27C\n", {2, 3}},
        {"last data number", 2, 0xFEF, -1, "can't get sector from cluster 0xFEF\n", {2, 3}},
        {"first cluster 1", 1, 4, -1, "illegal cluster 0x1\n", {}},
        // A loop is followed only until the recorded size has been copied.
        {"loop", 2, 2, 0, "", {2, 3, 2, 3, 2}},
    };
    for (const chain_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image for each case, since the write half of each case changes cluster contents.
        std::vector<uint8_t> image = build_fat12_image(root_layout, {{"CHAIN.BIN", chain_data}});
        fat12_set_cluster(image, root_layout, 3, c.second_link);
        image[fat12_root_entry_offset(root_layout, 0) + 26] = static_cast<uint8_t>(c.first_cluster);
        opened_image opened(dir / "disk.fdi", image);
        ASSERT_EQ(opened.result, 0);

        std::vector<uint8_t> expected;
        for (uint32_t cluster : c.clusters_copied) {
            // The builder stores CHAIN.BIN contiguously from cluster 2, so cluster k holds bytes
            // from (k - 2) * 1024. count shrinks to what is still owed: the fifth cluster gives
            // 5000 - 4096 = 904.
            const size_t from = (cluster - 2) * 1024;
            const size_t count = std::min<size_t>(1024, 5000 - expected.size());
            expected.insert(expected.end(), chain_data.begin() + static_cast<long>(from),
                            chain_data.begin() + static_cast<long>(from + count));
        }
        // Sixteen canary bytes past the 5000-byte request catch a read that copies beyond the
        // recorded size.
        std::vector<uint8_t> destination(5000 + 16, canary);
        int result = 0;
        EXPECT_EQ(capture_stdout([&] {
                      result = fat_volume_read_file(&opened.volume, "CHAIN.BIN", destination.data(),
                                                    5000, 0);
                  }),
                  c.output);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), destination.begin()));
        EXPECT_TRUE(std::all_of(destination.begin() + static_cast<long>(expected.size()),
                                destination.end(), [](uint8_t b) { return b == canary; }));

        // Writing follows the same chain: the same message, the same clusters reached.
        const std::vector<uint8_t> before(opened.volume.image,
                                          opened.volume.image + opened.volume.file_size);
        const std::vector<uint8_t> source = pattern_bytes(5000, 5);
        EXPECT_EQ(capture_stdout([&] {
                      result = fat_volume_write_file(&opened.volume, "CHAIN.BIN", source.data(),
                                                     5000, 0);
                  }),
                  c.output);
        EXPECT_EQ(result, c.result);
        std::vector<uint8_t> expected_image = before;
        size_t position = 0;
        // Each reached cluster gets the next slice of source at its own offset. In the loop case
        // cluster 2 receives bytes 0-1023, then 2048-3071, then 4096-4999 over its first 904
        // bytes. copy_n applies them in that order, so the last slice wins.
        for (uint32_t cluster : c.clusters_copied) {
            const size_t count = std::min<size_t>(1024, 5000 - position);
            std::copy_n(source.begin() + static_cast<long>(position), count,
                        expected_image.begin() +
                            static_cast<long>(fat12_cluster_offset(root_layout, cluster)));
            position += count;
        }
        // The whole image must equal this: a failing write keeps the slices it reached, and
        // nothing else changes.
        EXPECT_EQ(std::vector<uint8_t>(opened.volume.image,
                                       opened.volume.image + opened.volume.file_size),
                  expected_image);
    }
}

// The write path uses the same name lookup and size check as reading, with the size rule reversed.
// It changes only the in-memory image, which fat_volume_save then writes out.
TEST(DiskFiles, WriteFileChangesOnlyTheFileBytesUntilSaved) {
    scratch_dir dir;
    const std::vector<uint8_t> original = root_image();
    opened_image opened(dir / "disk.fdi", original);
    ASSERT_EQ(opened.result, 0);
    fat_volume* v = &opened.volume;
    const size_t map_start = fat12_cluster_offset(root_layout, 2);
    auto image_bytes = [&] { return std::vector<uint8_t>(v->image, v->image + v->file_size); };

    // One byte more than MAP.DAT's 3000. A write larger than the file is refused and leaves the
    // image untouched, whereas a larger read buffer only warns.
    const std::vector<uint8_t> longer = pattern_bytes(3001, 9);
    int result = 0;
    EXPECT_EQ(capture_stdout(
                  [&] { result = fat_volume_write_file(v, "MAP.DAT", longer.data(), 3001, 0); }),
              "file size error 'MAP.DAT' 3000 < 3001\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(image_bytes(), original);
    EXPECT_EQ(
        capture_stdout([&] { result = fat_volume_write_file(v, "NO.DAT", longer.data(), 1, 0); }),
        "can't find 'NO.DAT'\n");
    EXPECT_EQ(result, -1);
    // "A.B.C.D" splits at its first dot into base "A" and the five-character extension "B.C.D", so
    // packing fails before any search.
    EXPECT_EQ(
        capture_stdout([&] { result = fat_volume_write_file(v, "A.B.C.D", longer.data(), 1, 0); }),
        "illegal filename 'A.B.C.D'\n");
    EXPECT_EQ(result, -1);

    // A shorter write lands in the file's first bytes and leaves the rest.
    EXPECT_EQ(capture_stdout(
                  [&] { result = fat_volume_write_file(v, "map.dat", longer.data(), 1000, 1); }),
              "file size mismatch 'map.dat' 3000 != 1000 ... ignored\n");
    EXPECT_EQ(result, 0);
    // The 1000-byte write with ignore_case set warns, succeeds and replaces only the first 1000
    // bytes at cluster 2. Bytes 1000 to 2999 of MAP.DAT keep their old pattern.
    std::vector<uint8_t> expected = original;
    std::copy_n(longer.begin(), 1000, expected.begin() + static_cast<long>(map_start));
    EXPECT_EQ(image_bytes(), expected);

    // A full-length write reads back the same; directory and FAT stay as they were.
    const std::vector<uint8_t> replacement = pattern_bytes(3000, 10);
    EXPECT_EQ(capture_stdout([&] {
                  result = fat_volume_write_file(v, "MAP.DAT", replacement.data(), 3000, 0);
              }),
              "");
    EXPECT_EQ(result, 0);
    // Starting again from the original shows that the full write covers every byte of the earlier
    // 1000-byte write.
    expected = original;
    std::copy(replacement.begin(), replacement.end(),
              expected.begin() + static_cast<long>(map_start));
    EXPECT_EQ(image_bytes(), expected);
    std::vector<uint8_t> read_back(3000);
    // The read path finds the new bytes through the unchanged entry and chain.
    EXPECT_EQ(fat_volume_read_file(v, "MAP.DAT", read_back.data(), 3000, 0), 0);
    EXPECT_EQ(read_back, replacement);

    // Saved whole, header included, and readable again.
    const std::filesystem::path saved = dir / "saved.fdi";
    // The saved file must equal the in-memory image exactly, header included, and reopening it
    // must parse again.
    EXPECT_EQ(capture_stdout([&] { result = fat_volume_save(v, saved.c_str()); }), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file_bytes(saved), expected);
    opened_image reopened(saved);
    ASSERT_EQ(reopened.result, 0) << reopened.output;
    std::vector<uint8_t> reread(3000);
    EXPECT_EQ(fat_volume_read_file(&reopened.volume, "MAP.DAT", reread.data(), 3000, 0), 0);
    EXPECT_EQ(reread, replacement);
}

TEST(DiskFiles, SaveReportsOpenAndWriteFailures) {
    scratch_dir dir;
    opened_image opened(dir / "disk.fdi", root_image());
    ASSERT_EQ(opened.result, 0);
    // A path inside a folder that does not exist makes the open fail before anything is written.
    const std::string missing = (dir / "no-such-folder" / "out.fdi").string();
    int result = 0;
    EXPECT_EQ(capture_stdout([&] { result = fat_volume_save(&opened.volume, missing.c_str()); }),
              "open error '" + missing + "'\n");
    EXPECT_EQ(result, -1);
    // Opening /dev/full succeeds but every write to it fails for lack of space, which reaches the
    // separate write-error message. Systems without it skip this half.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(capture_stdout([&] { result = fat_volume_save(&opened.volume, "/dev/full"); }),
              "write error '/dev/full'\n");
    EXPECT_EQ(result, -1);
}

// fat_pack_name writes 11 blank-padded name bytes and a terminating NUL, keeping case and
// splitting at the first dot. It returns -1 when the base exceeds eight or the extension exceeds
// three characters, yet still writes the truncated fields.
TEST(DiskFiles, PackNames) {
    struct pack_case {
        const char* name;
        int result;
        const char* packed;
    };
    // ".." packs to an empty base and the extension ".", and "A.B.C" keeps "B.C" as a
    // three-character extension. Only the first dot separates.
    const pack_case cases[] = {
        {"MAP.DAT", 0, "MAP     DAT"},
        {"map.dat", 0, "map     dat"},
        {"ABCDEFGH.DAT", 0, "ABCDEFGHDAT"},
        {"ABCDEFGHI.DAT", -1, "ABCDEFGH   "},
        {"AB.DATA", -1, "AB      DAT"},
        {"A.B.C", 0, "A       B.C"},
        {"NOEXT", 0, "NOEXT      "},
        {"", 0, "           "},
        {".", 0, "           "},
        {"..", 0, "        .  "},
        {"\xE5X.Y", 0, "\x05X      Y  "},
    };
    for (const pack_case& c : cases) {
        char packed[12];
        // Filling with 'z' makes any byte the packer leaves unwritten, including the NUL at index
        // 11, show up in the comparison.
        std::memset(packed, 'z', sizeof packed);
        EXPECT_EQ(fat_pack_name(packed, c.name), c.result) << c.name;
        EXPECT_EQ(std::string(packed, 12), std::string(c.packed, 11) + '\0') << c.name;
    }
}

TEST(DiskFiles, FormatEntryFields) {
    struct format_case {
        uint32_t date, time;
        uint8_t attribute;
        const char* date_text;
        const char* time_text;
        const char* attribute_text;
    };
    // 0x14AC gives year 1980 + (0x14AC >> 9) = 1990, month (0x14AC >> 5) & 15 = 5 and day 0x14AC &
    // 31 = 12. 0x645C gives hour 12, minute 34 and seconds 0x1C * 2 = 56. All-ones fields print
    // unclamped values such as month 15 and second 62. The letters r h s v d a follow bits 0 to 5,
    // so 0xE1 shows only r and a.
    const format_case cases[] = {
        {0x14AC, 0x645C, 0x10, "1990-05-12", "12:34:56", "----d-"},
        {0x0000, 0x0000, 0x00, "1980-00-00", "00:00:00", "------"},
        {0xFFFF, 0xFFFF, 0x3F, "2107-15-31", "31:63:62", "rhsvda"},
        {0x5D8D, 0x0001, 0xE1, "2026-12-13", "00:00:02", "r----a"},
        {0x0021, 0x0800, 0x0A, "1980-01-01", "01:00:00", "-h-v--"},
    };
    for (const format_case& c : cases) {
        uint8_t entry[32];
        fat12_put_entry(entry, "X          ", c.attribute, 0, 0, c.date, c.time);
        // Each buffer fits its fixed-width text plus the NUL: ten date characters, eight time
        // characters, six letters.
        char date[11], time[9], attributes[7];
        fat_format_date(date, entry);
        fat_format_time(time, entry);
        fat_format_attributes(attributes, entry);
        EXPECT_STREQ(date, c.date_text);
        EXPECT_STREQ(time, c.time_text);
        EXPECT_STREQ(attributes, c.attribute_text);
    }
}

// The 192-entry root is the budget a walk returns for the root itself.
constexpr fat12_layout walk_layout = fat12_layout::sectors_1232;  // 192 root entries

// Root: FILLER.BIN (clusters 2-25), DATA (a directory at 26-27, 64 entries), SUBDIR
// (directory contents at 28), README.TXT (29). DATA holds ".", "..", SUB (size 0),
// a never-used entry, README.TXT in its second cluster, and DEEP (the SUBDIR cluster).
std::vector<uint8_t> walk_image() {
    // Two 1024-byte clusters hold 64 slots, and slots 3 to 39 stay zero. README.TXT in slot 40
    // lies in the second cluster and DEEP in slot 63 is the last, so finding them needs the chain
    // from 26 to 27 and a search that passes empty slots.
    std::vector<uint8_t> data(2048, 0);
    fat12_put_entry(&data[0], ".          ", 0x10, 26, 0);
    fat12_put_entry(&data[32], "..         ", 0x10, 0, 0, 0, 0);
    fat12_put_entry(&data[64], "SUB        ", 0x10, 28, 0);
    // Points at cluster 29, the root README.TXT's data, with size 100, which gives a budget of 100
    // / 32 = 3 when walked into.
    fat12_put_entry(&data[40 * 32], "README  TXT", 0x20, 29, 100);
    // Reuses SUBDIR's cluster 28, so a walk through DEEP finds INNER.BIN there.
    fat12_put_entry(&data[63 * 32], "DEEP       ", 0x10, 28, 1024);
    std::vector<uint8_t> subdir(1024, 0);
    fat12_put_entry(&subdir[0], "INNER   BIN", 0x20, 29, 100);
    // FILLER.BIN's 24 KiB takes clusters 2 to 25. That pushes DATA to 26 (printed as 001A), SUBDIR
    // to 28 and README.TXT to 29.
    std::vector<uint8_t> image =
        build_fat12_image(walk_layout, {{"FILLER.BIN", std::vector<uint8_t>(24 * 1024)},
                                        {"DATA", data},
                                        {"SUBDIR", subdir},
                                        {"README.TXT", pattern_bytes(100, 6)}});
    // DATA is rewritten as a directory of size 2048, so walking into it yields budget 2048 / 32 =
    // 64. It also gets the fixed date and time that data_line prints.
    uint8_t* entry = &image[fat12_root_entry_offset(walk_layout, 1)];
    fat12_put_entry(entry, "DATA       ", 0x10, 26, 2048, 0x14AC, 0x645C);
    return image;
}

struct walk_case {
    const char* path;
    int ignore_case;
    int result;
    std::string output;
    // The values the walk must leave in its out parameters.
    int32_t cluster, budget;
};

const std::string data_line = "DEBUG: DATA              2048 1990-05-12 12:34:56 ----d- 001A\n";

TEST(DiskFiles, WalkPathPrintsEachComponent) {
    scratch_dir dir;
    opened_image opened(dir / "disk.fdi", walk_image());
    ASSERT_EQ(opened.result, 0) << opened.output;
    // The DATA line field by field: name, size in 10 columns, date, time, letters, cluster.
    ASSERT_EQ(data_line, std::string("DEBUG: ") + "DATA       " + " " + "      2048" + " " +
                             "1990-05-12" + " " + "12:34:56" + " " + "----d-" + " " + "001A" +
                             "\n");
    // A walk prints one DEBUG line per component found and returns the last found entry's cluster
    // and its size / 32. A null, empty or all-slash path gives cluster 0 with the root's 192.
    // Every component must be a directory, so README.TXT fails even when it comes last. The
    // printed name is the packed component as given, such as "data" with ignore_case set.
    const std::vector<walk_case> cases = {
        {nullptr, 0, 0, "", 0, 192},
        {"", 0, 0, "", 0, 192},
        {"/", 0, 0, "", 0, 192},
        {"///", 0, 0, "", 0, 192},
        {"DATA", 0, 0, data_line, 26, 64},
        {"/data//", 1, 0, "DEBUG: data              2048 1990-05-12 12:34:56 ----d- 001A\n", 26,
         64},
        {"/data//", 0, -1, "can't find '/data//'\n", 0, 192},
        {"NOPE/DATA", 0, -1, "can't find 'NOPE/DATA'\n", 0, 192},
        {"DATA/TOOLONGNAME", 0, -1, data_line + "illegal filename 'DATA/TOOLONGNAME'\n", 26, 64},
        {"DATA/SUB/ANY", 0, -1,
         data_line + "DEBUG: SUB                  0 2026-12-13 12:34:56 ----d- 001C\n"
                     "can't find 'DATA/SUB/ANY'\n",
         28, 0},
        {"DATA/README.TXT", 0, -1,
         data_line + "DEBUG: README  TXT        100 2026-12-13 12:34:56 -----a 001D\n"
                     "'README.TXT' is not directory\n",
         29, 3},
        {"DATA/DEEP/INNER.BIN", 0, -1,
         data_line + "DEBUG: DEEP              1024 2026-12-13 12:34:56 ----d- 001C\n"
                     "DEBUG: INNER   BIN        100 2026-12-13 12:34:56 -----a 001D\n"
                     "'INNER.BIN' is not directory\n",
         29, 3},
        // ".." packs to eight blanks and a '.', which the stored ".." entry is not.
        {"DATA/..", 0, -1, data_line + "can't find 'DATA/..'\n", 26, 64},
        {"README.TXT/", 0, -1,
         "DEBUG: README  TXT        100 2026-12-13 12:34:56 -----a 001D\n"
         "'README.TXT' is not directory\n",
         29, 3},
    };
    // SUB has size 0 and so budget 0, which is why ANY is not found although cluster 28 holds
    // entries. A failure keeps the cluster and budget of the last component found.
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.path == nullptr ? "(absent)" : c.path);
        // Starting both at -7 shows that every call, failing or not, writes them.
        int32_t cluster = -7, budget = -7;
        int result = 0;
        EXPECT_EQ(capture_stdout([&] {
                      result = fat_volume_walk_path(&opened.volume, c.path, &cluster, &budget,
                                                    c.ignore_case);
                  }),
                  c.output);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cluster, c.cluster);
        EXPECT_EQ(budget, c.budget);
    }
}

// Directory entries whose sizes promise millions of entries must not run the search off
// the image (root continued past the disk's end) nor forever (a chain that loops).
TEST(DiskFiles, HugeDirectoryBudgetsStayInsideTheImageAndEnd) {
    scratch_dir dir;
    std::vector<uint8_t> image = walk_image();
    // BIG has cluster 0, searched as the root and printed as 0000. Its size yields 0x7FFFFFE0 / 32
    // = 67108863 entries, far beyond the 192 the root holds.
    fat12_put_entry(&image[fat12_root_entry_offset(walk_layout, 10)], "BIG        ", 0x10, 0,
                    0x7FFFFFE0);
    fat12_put_entry(&image[fat12_root_entry_offset(walk_layout, 11)], "LOOP       ", 0x10, 28,
                    0x7FFFFFE0);
    // Cluster 28 is made to link to itself, giving LOOP a chain with no end marker.
    fat12_set_cluster(image, walk_layout, 28, 28);
    opened_image opened(dir / "disk.fdi", image);
    ASSERT_EQ(opened.result, 0);
    struct huge_case {
        const char* path;
        std::string output;
    };
    const huge_case cases[] = {
        {"BIG/X",
         "DEBUG: BIG         2147483616 2026-12-13 12:34:56 ----d- 0000\ncan't find 'BIG/X'\n"},
        {"LOOP/X",
         "DEBUG: LOOP        2147483616 2026-12-13 12:34:56 ----d- 001C\ncan't find 'LOOP/X'\n"},
    };
    for (const huge_case& c : cases) {
        int32_t cluster = 0, budget = 0;
        int result = 0;
        EXPECT_EQ(capture_stdout([&] {
                      result = fat_volume_walk_path(&opened.volume, c.path, &cluster, &budget, 0);
                  }),
                  c.output);
        EXPECT_EQ(result, -1);
        // Both failing walks still leave the budget of the directory they entered.
        EXPECT_EQ(budget, 0x7FFFFFE0 / 32);
    }
    // Found only through the loop: the entry in cluster 28 is still reachable.
    int32_t cluster = 0, budget = 0;
    EXPECT_EQ(capture_stdout([&] {
                  EXPECT_EQ(
                      fat_volume_walk_path(&opened.volume, "LOOP/INNER.BIN", &cluster, &budget, 0),
                      -1);
              }),
              "DEBUG: LOOP        2147483616 2026-12-13 12:34:56 ----d- 001C\n"
              "DEBUG: INNER   BIN        100 2026-12-13 12:34:56 -----a 001D\n"
              "'INNER.BIN' is not directory\n");
}

}  // namespace
