// "--list": the map catalogue and the disk image's root directory, checked against what
// mtools shows of the same image, and against hand-made directory entries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo_content.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The column heading printed under the "root directory of '...':" line. All three tests expect it
// word for word.
const std::string directory_heading =
    "name               size  date       time     attrs  cluster\n";

// Rebuilds the catalogue part of the --list output from map_catalogue. It is a "maps:" line, a
// column line, then one line per row: the row number right-aligned in three places, the file name
// padded to 32 characters, then the title. A blank line ends it. Row 0 starts "  0  ".
std::string catalogue_part() {
    std::string text = "maps:\nrow  file                              title\n";
    for (int row = 0; row < map_count; ++row) {
        char line[128];
        std::snprintf(line, sizeof line, "%3d  %-32s  %s\n", row, map_catalogue[row].file_name,
                      map_catalogue[row].title);
        text += line;
    }
    return text + "\n";
}

// Splits on '\n' with getline, so a trailing newline gives no empty last element: "a\nb\n" gives
// {"a", "b"}.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One file as both sides show it: name, size, date and hours:minutes.
struct listed_file {
    std::string name;
    long size;
    std::string date;
    // Seconds are left out because mdir shows only hours and minutes, and both sides must fill the
    // same fields.
    int hours, minutes;
    // The defaulted == compares every field. EXPECT_EQ on two vectors of these therefore also
    // checks the order of the entries.
    bool operator==(const listed_file&) const = default;
};

// Lets gtest print listed_file values readably in failure messages.
std::ostream& operator<<(std::ostream& out, const listed_file& f) {
    return out << f.name << " " << f.size << " " << f.date << " " << f.hours << ":" << f.minutes;
}

// Uses EXPECT, not ASSERT, so a failing command still returns its output to the caller while the
// test goes on.
std::string mtools(const std::string& command, const fs::path& folder) {
    const command_result result = run_command("MTOOLS_SKIP_CHECK=1 " + command, folder);
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.output;
}

TEST(DiskListing, MatchesWhatMtoolsShows) {
    for (const char* program :
         {"mkfs.fat", "mcopy", "mdir", "mdel", "mmd", "mattrib", "mshowfat"}) {
        if (!have_program(program))
            GTEST_SKIP() << program << " missing";
    }
    scratch_dir dir;
    // A labelled disk with files of known dates, an empty file, a long name (stored with
    // long-name pieces), a subdirectory, a deleted file and attribute bits.
    std::string command =
        "mkfs.fat -C -F 12 -S 512 -s 2 -R 1 -f 2 -r 112 -g 2/9 -M 0xF9 -n SYNTHDISK raw.img 720 "
        ">/dev/null";
    write_file_bytes(dir / "A.BIN", std::vector<uint8_t>(3000, 7));
    write_file_bytes(dir / "GONE.BIN", std::vector<uint8_t>(2100, 8));
    write_file_bytes(dir / "C.BIN", std::vector<uint8_t>(5000, 9));
    write_file_bytes(dir / "EMPTY.DAT", {});
    write_file_bytes(dir / "a long name.txt", {1});
    // mcopy -m keeps these modification times, so the dates both sides show are known rather than
    // the time of the run.
    command += " && touch -d '1999-07-04 23:59:58' A.BIN && touch -d '2010-02-28 08:07:06' C.BIN";
    command += " && mcopy -m -i raw.img A.BIN GONE.BIN C.BIN EMPTY.DAT 'a long name.txt' ::";
    command +=
        " && mmd -i raw.img ::SUB && mdel -i raw.img ::GONE.BIN && mattrib -i raw.img +r +h "
        "::C.BIN";
    // The container is 4096 zero bytes followed by the raw image. The expected first line calls
    // that zero header "header fields not filled".
    command += " && head -c 4096 /dev/zero > disk.fdi && cat raw.img >> disk.fdi";
    mtools(command, dir.path());

    const command_result result = run_vornakest({"--list", "-d", "disk.fdi"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    // 80 cylinders × 2 heads × 9 sectors × 512 bytes is 737280 bytes, the 1440 sectors of the
    // 720-kilobyte mkfs.fat image.
    const std::string catalogue =
        "container FDI (header fields not filled), 2DD: 80 cylinders, 2 heads, 9 sectors of 512 "
        "bytes; FAT12 layout from the boot sector\n" +
        catalogue_part();
    ASSERT_EQ(result.output.substr(0, catalogue.size()), catalogue);
    const std::string directory = result.output.substr(catalogue.size());
    const std::string heading = "root directory of 'disk.fdi':\n" + directory_heading;
    ASSERT_EQ(directory.substr(0, heading.size()), heading);

    // Our lines: name, size, date, time, attribute letters, first cluster.
    const std::regex ours(
        R"(^(\S+) +(\d+)  (\d{4}-\d\d-\d\d) (\d\d):(\d\d):(\d\d) ([-rhsvda]{6}) +(\d+)$)");
    std::vector<listed_file> listed;
    std::vector<std::string> letters, clusters;
    std::string label_line;
    for (const std::string& line : lines_of(directory.substr(heading.size()))) {
        std::smatch m;
        // rfind at position 0 is a starts-with test. The label line is kept apart, and every other
        // line must match the pattern or the test stops.
        if (line.rfind("volume label ", 0) == 0) {
            label_line = line;
        } else {
            ASSERT_TRUE(std::regex_match(line, m, ours)) << line;
            listed.push_back({m[1], std::stol(m[2]), m[3], std::stoi(m[4]), std::stoi(m[5])});
            letters.push_back(m[7]);
            clusters.push_back(m[8]);
        }
    }

    // mdir's lines: 8-character name, 3-character extension, size or <DIR>, date, time.
    const std::string mdir = mtools("mdir -a -i disk.fdi@@4096 ::", dir.path());
    // Headings, totals and other lines that do not match are skipped below. The optional tail
    // takes what mdir prints after the time, such as a long name.
    const std::regex theirs(
        R"(^(.{8}) (.{3}) +(\d+|<DIR>) +(\d{4}-\d\d-\d\d) +(\d{1,2}):(\d\d)( .*)?$)");
    std::vector<listed_file> shown;
    for (const std::string& line : lines_of(mdir)) {
        std::smatch m;
        if (!std::regex_match(line, m, theirs))
            continue;
        // If s is all spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
        // is empty. "SUB     " becomes "SUB".
        auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
        const std::string extension = trim(m[2]);
        // "A       " and "BIN" become "A.BIN", and a blank extension adds no dot. <DIR> counts as
        // size 0, as the listing shows the directory.
        shown.push_back({trim(m[1]) + (extension.empty() ? "" : "." + extension),
                         m[3] == "<DIR>" ? 0 : std::stol(m[3]), m[4], std::stoi(m[5]),
                         std::stoi(m[6])});
    }
    // Five entries: A.BIN, C.BIN, EMPTY.DAT, the long name's short entry and SUB. GONE.BIN is
    // deleted, and the label matches no file pattern.
    ASSERT_EQ(shown.size(), 5u) << mdir;
    EXPECT_EQ(listed, shown);
    EXPECT_NE(mdir.find(" Volume in drive : is SYNTHDISK"), std::string::npos) << mdir;
    EXPECT_EQ(label_line, "volume label 'SYNTHDISK'");

    // Attribute letters as mattrib shows them, and first clusters as mshowfat shows them.
    ASSERT_EQ(listed.size(), 5u);
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::string& name = listed[i].name;
        SCOPED_TRACE(name);
        // The directory needs no mattrib call; its letters are fixed, with d in the fifth of the
        // six places.
        if (name == "SUB") {
            EXPECT_EQ(letters[i], "----d-");
        } else {
            const std::string attributes =
                mtools("mattrib -i disk.fdi@@4096 ::" + name, dir.path());
            const std::string flags = attributes.substr(0, attributes.find("::"));
            // The places are r, h, s, v, d, a. v and d are never expected for the files here.
            std::string expected = "------";
            if (flags.find('R') != std::string::npos)
                expected[0] = 'r';
            if (flags.find('H') != std::string::npos)
                expected[1] = 'h';
            if (flags.find('S') != std::string::npos)
                expected[2] = 's';
            if (flags.find('A') != std::string::npos)
                expected[5] = 'a';
            EXPECT_EQ(letters[i], expected) << attributes;
        }
        // mshowfat prints the chain between '<' and '>'. The first cluster is the text after '<'
        // up to the first '-' or '>', so "<5-7>" gives "5". Without a '<', as for the empty file,
        // the listing must show 0.
        const std::string chain = mtools("mshowfat -i disk.fdi@@4096 ::" + name, dir.path());
        const size_t open = chain.find('<');
        const std::string first =
            open == std::string::npos
                ? "0"
                : chain.substr(open + 1, chain.find_first_of("->", open + 1) - open - 1);
        EXPECT_EQ(clusters[i], first) << chain;
    }
    // mattrib +r +h set the r and h, and mcopy left the archive bit.
    EXPECT_EQ(letters[1], "rh---a");  // C.BIN, so that the comparison above saw set bits
}

// Entries made by hand: never-used slots are skipped (not taken as the end), deleted entries
// and long-name pieces are left out, 0x05 stands for 0xE5, and bytes a terminal would act
// on are shown as '?'. The run writes nothing.
TEST(DiskListing, SkipsUnusedDeletedAndLongNameEntries) {
    scratch_dir dir;
    // One file, FIRST.TXT, sits in slot 0 of an image with a 512-byte header.
    std::vector<uint8_t> image = build_fat12_image(
        fat12_layout::sectors_1280, {{"FIRST.TXT", std::vector<uint8_t>(10, 1)}}, 512);
    auto entry = [&](uint32_t index) {
        return &image[fat12_root_entry_offset(fat12_layout::sectors_1280, index, 512)];
    };
    // Slot 1 stays never used.
    fat12_put_entry(entry(2),
                    "\xE5"
                    "ELETED TXT",
                    0x20, 3, 99);
    // Attribute 0x0F marks a long-name piece.
    fat12_put_entry(entry(3), "A\0b\0c\0d\0e\0f", 0x0F, 0, 0xFFFFFFFF);
    // 0x21 is read-only plus archive, hence "r----a". 0x0021 read as a FAT date is day 1, month 1,
    // year 1980 + 0, which the listing shows as 1980-01-01. The 0xE5 that 0x05 stands for is then
    // printed as '?'.
    fat12_put_entry(entry(4),
                    "\x05"
                    "ANJI   DAT",
                    0x21, 40, 1234, 0x0021, 0x0000);
    // 0x1B is the escape byte; it comes out as '?'.
    fat12_put_entry(entry(5), "ESC\x1B[2J TXT", 0x20, 41, 1);
    // All-ones date and time are printed unchecked. Day 31, month 15, year 1980 + 127 gives
    // 2107-15-31, and hours 31, minutes 63, seconds 31 × 2 give 31:63:62. 0x06 is hidden plus
    // system.
    fat12_put_entry(entry(6), "NOEXT      ", 0x06, 42, 7, 0xFFFF, 0xFFFF);
    // Attribute 0x08 is a volume label. It is printed as a label line in its slot's place, not as
    // a file.
    fat12_put_entry(entry(7), "MY DISK    ", 0x08, 0, 0);
    // 0x80000000 is 2147483648, beyond a signed 32-bit value.
    fat12_put_entry(entry(8), "BIG     DAT", 0x20, 44, 0x80000000);  // shown unsigned
    // Slots 9 to 110 are never used. LAST.BIN is listed only because the walk goes past never-used
    // slots instead of ending at the first one.
    fat12_put_entry(entry(111), "LAST    BIN", 0x20, 43, 5);         // the last slot of 112
    write_file_bytes(dir / "hand.img", image);

    // --header-size 512 tells the run where the file system starts in this plain file.
    const command_result result =
        run_vornakest({"--header-size", "512", "--list", "-d", "hand.img"}, dir.path());
    EXPECT_EQ(result.status, 0);
    // 80 cylinders × 2 heads × 8 sectors give the 1280 sectors of fat12_layout::sectors_1280.
    EXPECT_EQ(result.output,
              "container plain (512-byte header), 2DD: 80 cylinders, 2 heads, 8 "
              "sectors of 512 bytes; FAT12 layout from the boot sector\n" +
                  catalogue_part() + "root directory of 'hand.img':\n" + directory_heading +
                  "FIRST.TXT            10  2026-12-13 12:34:56 -----a       2\n"
                  "?ANJI.DAT          1234  1980-01-01 00:00:00 r----a      40\n"
                  "ESC?[2J.TXT           1  2026-12-13 12:34:56 -----a      41\n"
                  "NOEXT                 7  2107-15-31 31:63:62 -hs---      42\n"
                  "volume label 'MY DISK'\n"
                  "BIG.DAT      2147483648  2026-12-13 12:34:56 -----a      44\n"
                  "LAST.BIN              5  2026-12-13 12:34:56 -----a      43\n");
    // Counts every name but the input. Any file the run left behind, even a temporary one, fails
    // the check.
    size_t files = 0;
    for (const auto& item : fs::directory_iterator(dir.path()))
        files += item.path().filename() != "hand.img";
    EXPECT_EQ(files, 0u);

    // An image that can't be opened: the disk module's line and one of the listing's own.
    const command_result missing = run_vornakest({"--list", "-d", "absent.fdi"}, dir.path());
    EXPECT_EQ(missing.output, "open error 'absent.fdi'\nerror: read disk image 'absent.fdi'\n");
    EXPECT_EQ(missing.status, 1);
}

// The demo image, whole: what the README shows.
TEST(DiskListing, DemoImage) {
    scratch_dir dir;
    write_file_bytes(dir / "U2_Razodu.fdi", make_demo_image());
    // No -d is given; the directory heading below shows the run listed U2_Razodu.fdi from the
    // folder.
    const command_result result = run_vornakest({"--list"}, dir.path());
    EXPECT_EQ(result.status, 0);
    // With 1024-byte clusters, MAP.DAT's 164 clusters run from 2 to 165. HEAP.DAT's 14 run from
    // 166 to 179. U2TILE.BIN's 58880 bytes round up to 58 clusters, 180 to 237, and U2TILE.BI1's 7
    // clusters end at 244, so U2TILE.BI2 starts at 245.
    EXPECT_EQ(result.output,
              "container FDI (header fields not filled), 2HD: 77 cylinders, 2 heads, "
              "8 sectors of 1024 bytes; FAT12 layout from the boot sector\n" +
                  catalogue_part() + "root directory of 'U2_Razodu.fdi':\n" + directory_heading +
                  "MAP.DAT          167936  2026-12-13 12:34:56 -----a       2\n"
                  "HEAP.DAT          14336  2026-12-13 12:34:56 -----a     166\n"
                  "U2TILE.BIN        58880  2026-12-13 12:34:56 -----a     180\n"
                  "U2TILE.BI1         6656  2026-12-13 12:34:56 -----a     238\n"
                  "U2TILE.BI2         6656  2026-12-13 12:34:56 -----a     245\n");
}

}  // namespace
