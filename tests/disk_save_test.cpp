// "--save-disk": the input image with the game's files written back, as a new file; the
// refusals that come before anything is written.
#include "driver/disk_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_content.h"
#include "disk/fat_files.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "synthetic_game.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The names in the folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Nothing changed: the saved image is the input, byte for byte, container header included.
TEST(SaveDisk, UnchangedFilesGiveTheInputImage) {
    scratch_dir dir;
    write_file_bytes(dir / "U2_Razodu.fdi", make_demo_image());
    const command_result saved = run_vornakest(
        {"--save-disk", "saved.fdi", "--verbose", "--output-dir", "elsewhere"}, dir.path());
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.output, "wrote 'saved.fdi'\n");  // the path as given: no output folder
    EXPECT_EQ(read_file_bytes(dir / "saved.fdi"), read_file_bytes(dir / "U2_Razodu.fdi"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"U2_Razodu.fdi", "saved.fdi"}));

    // An existing file is replaced only as other outputs are: asked, or with --overwrite.
    write_file_bytes(dir / "saved.fdi", {1, 2, 3});
    const command_result asked = run_vornakest({"--save-disk", "saved.fdi"}, dir.path(), "n\n");
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(read_file_bytes(dir / "saved.fdi"), (std::vector<uint8_t>{1, 2, 3}));
    const command_result replaced =
        run_vornakest({"--save-disk", "saved.fdi", "--overwrite"}, dir.path());
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_EQ(read_file_bytes(dir / "saved.fdi"), read_file_bytes(dir / "U2_Razodu.fdi"));
}

// An image that mkfs.fat and mcopy made: game files with chains broken into pieces, a
// lower-case name and a file the game does not know.
TEST(SaveDisk, MtoolsImageComesBackByteIdentical) {
    if (!have_program("mkfs.fat") || !have_program("mcopy") || !have_program("mdel"))
        GTEST_SKIP() << "mkfs.fat or mtools not installed";
    scratch_dir dir;
    std::vector<fat12_file> files = build_game_files({});
    files.insert(files.begin() + 1, {"GAP.BIN", pattern_bytes(3000, 5)});
    files.push_back({"OTHER.TXT", pattern_bytes(777, 6)});
    const command_result made = make_mtools_image(dir.path(), files, "made.fdi");
    ASSERT_EQ(made.status, 0) << made.output;
    // GAP.BIN and U2TILE.BI1 deleted, then U2TILE.BI1 copied again under a lower-case name: it
    // takes GAP.BIN's clusters first, so its chain comes in two pieces.
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
    ASSERT_EQ(run_command(mtools + "mdel -i made.fdi@@4096 ::GAP.BIN ::U2TILE.BI1 && " + mtools +
                              "mcopy -i made.fdi@@4096 U2TILE.BI1 ::u2tile.bi1",
                          dir.path())
                  .status,
              0);
    const command_result saved =
        run_vornakest({"-d", "made.fdi", "--save-disk", "saved.fdi"}, dir.path());
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.output, "");
    EXPECT_EQ(read_file_bytes(dir / "saved.fdi"), read_file_bytes(dir / "made.fdi"));
}

// New bytes for one file land in that file's sectors alone, and mtools reads them back.
TEST(SaveDisk, RewrittenFileChangesOnlyItsOwnSectors) {
    if (!have_program("mcopy"))
        GTEST_SKIP() << "mtools not installed";
    scratch_dir dir;
    const std::vector<uint8_t> input =
        build_fat12_image(fat12_layout::sectors_1440, build_game_files({}));
    opened_image opened(dir / "game.fdi", input);
    ASSERT_EQ(opened.result, 0);
    game_files files;
    ASSERT_EQ(
        capture_stdout([&] { EXPECT_EQ(read_game_files(&opened.volume, "game.fdi", &files), 0); }),
        "");
    const std::vector<uint8_t> heap = pattern_bytes(heap_file_size, 9);
    std::copy(heap.begin(), heap.end(), files.bytes[1].get());
    ASSERT_EQ(write_game_files(&opened.volume, "game.fdi", &files), 0);
    const std::vector<uint8_t> saved(opened.volume.image,
                                     opened.volume.image + opened.volume.file_size);
    write_file_bytes(dir / "saved.fdi", saved);

    char packed[12];
    ASSERT_EQ(fat_pack_name(packed, "HEAP.DAT"), 0);
    const uint8_t* entry = fat_find_entry(&opened.volume, -1, 112, packed, 0);
    ASSERT_NE(entry, nullptr);
    // build_fat12_image stores each file in one run of clusters.
    const size_t first = fat12_cluster_offset(fat12_layout::sectors_1440, fat_entry_cluster(entry));
    ASSERT_EQ(saved.size(), input.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        if (i < first || i >= first + heap.size()) {
            ASSERT_EQ(saved[i], input[i]) << "byte " << i;
        }
    }
    ASSERT_EQ(run_command("MTOOLS_SKIP_CHECK=1 mcopy -n -i saved.fdi@@4096 ::HEAP.DAT heap.out",
                          dir.path())
                  .status,
              0);
    EXPECT_EQ(read_file_bytes(dir / "heap.out"), heap);
}

struct refusal_case {
    std::string what;
    std::vector<std::string> arguments;  // after "-d game.fdi"
    std::string output;
};

// Each refusal: its line, exit status 1, and no file written (nor a temporary one left).
TEST(SaveDisk, RefusalsWriteNothing) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    fs::create_directory(dir / "sub");
    fs::create_symlink("game.fdi", dir / "link.fdi");
    fs::create_hard_link(dir / "game.fdi", dir / "hard.fdi");
    // MAP.DAT of 4096 bytes: the renderer reads it with a warning, the save refuses it.
    std::vector<fat12_file> short_map = build_game_files({});
    short_map[0].data.resize(4096);
    write_file_bytes(dir / "short.fdi", build_fat12_image(fat12_layout::sectors_1232, short_map));
    const std::string alone = "error: --save-disk writes the disk image alone; ";
    const std::string itself = "' is the disk image itself; the input is never changed\n";
    const std::vector<refusal_case> cases = {
        {"sheets",
         {"--export-sheets", "--save-disk", "new.fdi"},
         alone + "--export-sheets cannot go with it\n"},
        {"tiled",
         {"--save-disk", "new.fdi", "--export-tiled"},
         alone + "--export-tiled cannot go with it\n"},
        {"png", {"--save-disk", "new.fdi", "--png"}, alone + "--png cannot go with it\n"},
        {"scale",
         {"--scale", "1", "--save-disk", "new.fdi"},
         alone + "--scale cannot go with it\n"},
        {"no maps",
         {"--no-maps", "--save-disk", "new.fdi"},
         alone + "--no-maps cannot go with it\n"},
        {"no mask", {"--save-disk", "new.fdi", "-M"}, alone + "-M cannot go with it\n"},
        {"list", {"--save-disk", "new.fdi", "--list"}, alone + "--list cannot go with it\n"},
        {"same name", {"--save-disk", "game.fdi"}, "error: --save-disk 'game.fdi" + itself},
        {"other spelling",
         {"--save-disk", "sub/../game.fdi", "--overwrite"},
         "error: --save-disk 'sub/../game.fdi" + itself},
        {"symbolic link", {"--save-disk", "link.fdi"}, "error: --save-disk 'link.fdi" + itself},
        {"hard link",
         {"--save-disk", "hard.fdi", "--overwrite"},
         "error: --save-disk 'hard.fdi" + itself},
        {"short game file",
         {"-d", "short.fdi", "--save-disk", "new.fdi"},
         "error: 'MAP.DAT' holds 4096 bytes, fewer than the game's 167936: --save-disk writes "
         "whole files only\nerror: read disk image 'short.fdi/MAP.DAT'\n"},
        {"missing image",
         {"-d", "absent.fdi", "--save-disk", "new.fdi"},
         "open error 'absent.fdi'\nerror: read disk image 'absent.fdi'\n"},
    };
    const std::vector<uint8_t> game = read_file_bytes(dir / "game.fdi");
    const std::vector<std::string> before = names_in(dir.path());
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"-d", "game.fdi"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const command_result result = run_vornakest(arguments, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(names_in(dir.path()), before);
        EXPECT_EQ(read_file_bytes(dir / "game.fdi"), game);
    }
}

// The check that the path is the input comes before the image is read: an image that could
// not be opened gives the refusal alone.
TEST(SaveDisk, SameFileIsRefusedBeforeTheImageIsRead) {
    scratch_dir dir;
    write_file_bytes(dir / "broken.fdi", std::vector<uint8_t>(100));
    const command_result result =
        run_vornakest({"-d", "broken.fdi", "--save-disk", "./broken.fdi"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "error: --save-disk './broken.fdi' is the disk image itself; the input is never "
              "changed\n");
}

}  // namespace
