// Whole runs of the executable against broken inputs and outputs: missing, unreadable,
// truncated and oversized disk images, output names that cannot be written, a closed
// standard input at the overwrite question, and pictures that claim more than they hold.
// Every run must end with its messages and exit status 1, touch nothing but the output
// files, and leave no output file that looks written when it was not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "demo_content.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t map_file_bytes = 2097270;  // one map with the disk's tiles
const std::string legends = map_catalogue[0].file_name;
const std::string third = map_catalogue[2].file_name;

// Name and size of every file under the folder, recursively (a symbolic link counts as
// itself, not as what it points to).
std::map<std::string, uintmax_t> listing(const fs::path& folder) {
    std::map<std::string, uintmax_t> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(item.path(), folder).string();
        files[name] = item.is_regular_file() && !item.is_symlink() ? item.file_size() : 0;
    }
    return files;
}

// The lines of a failure to open the disk image when the shapes come from it.
std::string disk_failure(const std::string& line, const std::string& image = "game.fdi") {
    return line + "error: read disk image '" + image + "'\nerror: read shapes from disk image\n";
}

class RunFaults : public testing::Test {
protected:
    void SetUp() override { image_ = make_demo_image(); }

    // Runs the program in the scratch folder and checks the common promises: exit status 1,
    // exactly the expected output, and no file created, changed or removed but the listed
    // map files, which must be complete.
    void expect_failed_run(const std::string& what, const std::string& command,
                           const std::string& expected_output,
                           const std::vector<std::string>& maps_written = {},
                           const std::string& stdin_text = "") {
        SCOPED_TRACE(what);
        std::map<std::string, uintmax_t> expected = listing(dir_.path());
        for (const std::string& name : maps_written) expected[name] = map_file_bytes;
        const command_result result = run_command(command, dir_.path(), stdin_text);
        EXPECT_EQ(result.output, expected_output);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(listing(dir_.path()), expected);
    }

    std::string program(const std::vector<std::string>& arguments) const {
        std::string command = shell_quote(VORNAKEST_EXE);
        for (const std::string& argument : arguments) command += " " + shell_quote(argument);
        return command;
    }

    void write_image(const std::string& name, const std::vector<uint8_t>& bytes) {
        write_file_bytes(dir_ / name, bytes);
    }

    // "shapes.bmp": a valid 512 x 320 shape picture (32 x 32 pixel tiles).
    void write_shapes(int bit_count) {
        int result = -1;
        const std::vector<uint8_t> shapes = write_bitmap_bytes(
            reference_header(512, 320, bit_count), sample_palette(bit_count).data(),
            sample_pixels(512, 320, bit_count).data(), &result);
        ASSERT_EQ(result, 0);
        write_file_bytes(dir_ / "shapes.bmp", shapes);
    }

    scratch_dir dir_;
    std::vector<uint8_t> image_;
};

TEST_F(RunFaults, DiskImageMissingUnreadableOrNotAFile) {
    expect_failed_run("missing", program({"-d", "game.fdi"}),
                      disk_failure("open error 'game.fdi'\n"));

    fs::create_directory(dir_ / "folder.fdi");
    expect_failed_run("a directory", program({"-d", "folder.fdi"}),
                      disk_failure("open error 'folder.fdi'\n", "folder.fdi"));

    ASSERT_EQ(mkfifo((dir_ / "pipe.fdi").c_str(), 0600), 0);
    // A named pipe nobody writes to would block an open for reading forever.
    expect_failed_run("a named pipe", "timeout 60 " + program({"-d", "pipe.fdi"}),
                      disk_failure("open error 'pipe.fdi'\n", "pipe.fdi"));

    // Permissions do not stop root, so this case only means something for other users.
    if (geteuid() != 0) {
        write_image("locked.fdi", image_);
        fs::permissions(dir_ / "locked.fdi", fs::perms::none);
        expect_failed_run("unreadable", program({"-d", "locked.fdi"}),
                          disk_failure("open error 'locked.fdi'\n", "locked.fdi"));
    }
}

TEST_F(RunFaults, TruncatedOrOverlongImagesAreRefusedBySize) {
    constexpr fat12_layout layout = fat12_layout::sectors_1232;
    const size_t map_data = fat12_cluster_offset(layout, 2);  // "MAP.DAT" is the first file
    const std::vector<std::pair<std::string, size_t>> lengths = {
        {"inside the container header", 2000},
        {"inside the FAT", 4096 + 1024 + 100},
        {"inside the root directory", fat12_root_entry_offset(layout, 3) + 7},
        {"inside a game file's data", map_data + 5000},
        {"one byte short", image_.size() - 1},
        {"one byte too long", image_.size() + 1},
    };
    for (const auto& [what, length] : lengths) {
        std::vector<uint8_t> cut = image_;
        cut.resize(length, 0);
        write_image("game.fdi", cut);
        // The second line says what the file was tried as; its size grouped in thousands.
        std::string size = std::to_string(length);
        for (size_t at = size.size(); at > 3; at -= 3) size.insert(at - 3, ",");
        expect_failed_run(what, program({"-d", "game.fdi"}),
                          disk_failure("unsupported image 'game.fdi'\n(" + size +
                                       " bytes: not NFD, FDD, DIM, FDI, D88, DIP or DCP, nor a "
                                       "raw disk of 1,261,568, 737,280, 655,360, 1,228,800 or "
                                       "1,474,560 bytes)\n"));
    }

    // With the tiles from a picture, the map loader is the one that meets the image.
    write_image("game.fdi", std::vector<uint8_t>(image_.begin(), image_.begin() + 9000));
    write_shapes(8);
    expect_failed_run("truncated, tiles from a picture",
                      program({"-d", "game.fdi", "-s", "shapes.bmp"}),
                      "unsupported image 'game.fdi'\n(9,000 bytes: not NFD, FDD, DIM, FDI, D88, "
                      "DIP or DCP, nor a raw disk of 1,261,568, 737,280, 655,360, 1,228,800 or "
                      "1,474,560 bytes)\nerror: read disk image 'game.fdi'\n"
                      "error: read image file 'game.fdi'\n");
}

TEST_F(RunFaults, BrokenChainInsideTheMapFile) {
    // "MAP.DAT" (164 clusters from cluster 2) ends its chain after its fifth cluster.
    constexpr fat12_layout layout = fat12_layout::sectors_1232;
    fat12_set_cluster(image_, layout, 6, 0xFFF);
    write_image("game.fdi", image_);
    expect_failed_run("chain cut short", program({"-d", "game.fdi"}),
                      "illegal cluster 0xFFF\nerror: read disk image 'game.fdi/MAP.DAT'\n"
                      "error: read image file 'game.fdi'\n");
}

TEST_F(RunFaults, OutputsThatCannotBeWritten) {
    write_image("game.fdi", image_);
    const std::string open_failed =
        "error: open '" + third + "'\nerror: write bitmap file '" + third + "'\n";

    fs::create_directory(dir_ / third);
    expect_failed_run("a directory, --overwrite", program({"-d", "game.fdi", "--overwrite"}),
                      open_failed, {legends, map_catalogue[1].file_name});
    fs::remove(dir_ / legends);
    fs::remove(dir_ / map_catalogue[1].file_name);
    expect_failed_run("a directory, answered yes", program({"-d", "game.fdi"}),
                      "'" + third + "' already exists\noverwrite ? (Y or N): " + open_failed,
                      {legends, map_catalogue[1].file_name}, "y\n");
    fs::remove(dir_ / legends);
    fs::remove(dir_ / map_catalogue[1].file_name);
    fs::remove(dir_ / third);

    if (fs::exists("/dev/full")) {
        // The first map goes to a device that takes no byte: the run must not count it.
        fs::create_symlink("/dev/full", dir_ / legends);
        expect_failed_run("a full device, --overwrite", program({"-d", "game.fdi", "--overwrite"}),
                          "error: write_bitmap() - can't write bitmap data\nerror: write bitmap '" +
                              legends + "'\nerror: write bitmap file '" + legends + "'\n");
        EXPECT_TRUE(fs::is_symlink(dir_ / legends));
        fs::remove(dir_ / legends);
    }

    // Standard input closed, not just empty: the question reads end of input and stops.
    write_file_bytes(dir_ / legends, {'o', 'l', 'd'});
    expect_failed_run("standard input closed", "exec 0<&-; " + program({"-d", "game.fdi"}),
                      "'" + legends +
                          "' already exists\noverwrite ? (Y or N): \nerror: write bitmap file '" +
                          legends + "'\n");
    EXPECT_EQ(read_file_bytes(dir_ / legends), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(RunFaults, PicturesClaimingMoreThanTheyHold) {
    write_image("game.fdi", image_);
    // Headers of pictures far larger than their files: 30000 x 30000 pixels at 24 bits (2.7 GB),
    // and a 512 x 320 mask at 8 bits that ends inside its palette.
    std::vector<uint8_t> huge = reference_header_bytes(reference_header(30000, 30000, 24));
    huge.resize(huge.size() + 300, 0x55);
    write_file_bytes(dir_ / "huge.bmp", huge);
    std::vector<uint8_t> short_mask = reference_header_bytes(reference_header(512, 320, 8));
    short_mask.resize(short_mask.size() + 100, 0);
    write_file_bytes(dir_ / "short_mask.bmp", short_mask);
    write_shapes(4);
    fs::create_directory(dir_ / "folder.bmp");
    ASSERT_EQ(mkfifo((dir_ / "pipe.bmp").c_str(), 0600), 0);

    expect_failed_run("huge shapes", program({"-d", "game.fdi", "-s", "huge.bmp"}),
                      "error: read_bitmap() - can't read bitmap data\nerror: read 'huge.bmp'\n"
                      "error: read shape bitmap 'huge.bmp'\n");
    expect_failed_run("huge mask",
                      program({"-d", "game.fdi", "-s", "shapes.bmp", "-m", "huge.bmp"}),
                      "error: read_bitmap() - can't read bitmap data\nerror: read 'huge.bmp'\n"
                      "error: read mask bitmap 'huge.bmp'\n");
    expect_failed_run("mask ending in its palette",
                      program({"-d", "game.fdi", "-s", "shapes.bmp", "-m", "short_mask.bmp"}),
                      "error: read_bitmap() - can't read palette\nerror: read 'short_mask.bmp'\n"
                      "error: read mask bitmap 'short_mask.bmp'\n");
    expect_failed_run("shapes a directory", program({"-d", "game.fdi", "-s", "folder.bmp"}),
                      "error: open 'folder.bmp'\nerror: read shape bitmap 'folder.bmp'\n");
    // A named pipe nobody writes to would block an open for reading forever.
    expect_failed_run("shapes a named pipe",
                      "timeout 60 " + program({"-d", "game.fdi", "-s", "pipe.bmp"}),
                      "error: open 'pipe.bmp'\nerror: read shape bitmap 'pipe.bmp'\n");
}

}  // namespace
