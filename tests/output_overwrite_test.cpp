// The overwrite question answered through standard input, and files that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "maps/map_output.h"
#include "synthetic_game.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The catalogue's first two names, which are also the first two maps a full run writes.
const std::string first = map_catalogue[0].file_name;   // "u2.Legends.bmp"
const std::string second = map_catalogue[1].file_name;  // "u2.Legends.Minax's_Castle.bmp"
const std::vector<uint8_t> junk = {'o', 'l', 'd'};

std::string question(const std::string& name) {
    return "'" + name + "' already exists\noverwrite ? (Y or N): ";
}

// Writes a FAT12 disk image built from build_game_files({}) as "game.fdi" in the folder.
void write_disk(const fs::path& folder) {
    write_file_bytes(folder / "game.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, build_game_files({})));
}

// Counts the entries ending in ".bmp", whether files or not. Each comparison adds 1 or 0.
size_t bmp_count(const fs::path& folder) {
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder))
        count += item.path().extension() == ".bmp";
    return count;
}

// Gives the text fed to standard input, everything the run should print, and whether the first map
// was replaced.
struct answer_case {
    std::string input;
    std::string output;
    bool first_replaced;
};

// The first two maps exist already; the second is always declined, which ends the run.
TEST(OverwriteQuestion, AnswersFromStandardInput) {
    const std::string declined_second =
        question(first) + question(second) + "error: write bitmap file '" + second + "'\n";
    const std::string declined_first =
        question(first) + "error: write bitmap file '" + first + "'\n";
    // "Y\nn\n" accepts the first map and declines the second. "yn" shows that an answer does not
    // need a newline of its own. Empty input, or a line with no Y or N, ends at end of file: a
    // newline is printed after the question and the first map is kept.
    const std::vector<answer_case> cases = {
        {"Y\nn\n", declined_second, true},
        {"x \n\n?Yq\nN", declined_second, true},  // junk is skipped without asking again
        {"yn", declined_second, true},            // the rest of a line answers the next question
        {"n\n", declined_first, false},
        {"", question(first) + "\n" + "error: write bitmap file '" + first + "'\n", false},
        {"what?\n", question(first) + "\n" + "error: write bitmap file '" + first + "'\n", false},
    };
    // Each case gets a fresh folder and disk, with junk in both of the first two names.
    for (const answer_case& c : cases) {
        scratch_dir dir;
        write_disk(dir.path());
        write_file_bytes(dir / first, junk);
        write_file_bytes(dir / second, junk);
        const command_result result = run_vornakest({"-d", "game.fdi"}, dir.path(), c.input);
        EXPECT_EQ(result.output, c.output) << "input '" << c.input << "'";
        EXPECT_EQ(result.status, 1);
        // A replaced first map is recognised by its full size of 2097270 bytes, against the 3 junk
        // bytes.
        EXPECT_EQ(read_file_bytes(dir / first).size(), c.first_replaced ? 2097270u : junk.size());
        EXPECT_EQ(read_file_bytes(dir / second), junk);
        // Any third .bmp would mean the run went on after the refusal.
        EXPECT_EQ(bmp_count(dir.path()), 2u) << "no later map may be written";
    }
}

// Maps are written in catalogue order. Rows 0 to 3 are written in full before the fifth map's
// question, and declining it leaves them in place.
TEST(OverwriteQuestion, NoAtTheFifthMapKeepsTheFourBefore) {
    scratch_dir dir;
    write_disk(dir.path());
    const std::string fifth = map_catalogue[4].file_name;
    write_file_bytes(dir / fifth, junk);
    const command_result result = run_vornakest({"-d", "game.fdi"}, dir.path(), "n\n");
    EXPECT_EQ(result.output, question(fifth) + "error: write bitmap file '" + fifth + "'\n");
    EXPECT_EQ(result.status, 1);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(fs::file_size(dir / map_catalogue[row].file_name), 2097270u) << row;
    }
    EXPECT_EQ(read_file_bytes(dir / fifth), junk);
    EXPECT_EQ(bmp_count(dir.path()), 5u);
}

// Answering yes does not help here: opening the directory as a file fails, and two error lines
// follow the question.
TEST(OverwriteQuestion, DirectoryOfTheSameNameCannotBeOpened) {
    scratch_dir dir;
    write_disk(dir.path());
    fs::create_directory(dir / first);
    const command_result result = run_vornakest({"-d", "game.fdi"}, dir.path(), "y\n");
    EXPECT_EQ(result.output, question(first) + "error: open '" + first +
                                 "'\nerror: write bitmap file '" + first + "'\n");
    EXPECT_EQ(result.status, 1);
}

// A full device: the failure shows only when buffered data reaches it, and must still count.
TEST(OutputFile, WriteToAFullDeviceFails) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    scratch_dir dir;
    write_disk(dir.path());
    fs::create_symlink("/dev/full", dir / first);
    const command_result result = run_vornakest({"-d", "game.fdi", "--overwrite"}, dir.path());
    EXPECT_EQ(result.output,
              "error: write_bitmap() - can't write bitmap data\nerror: write bitmap '" + first +
                  "'\nerror: write bitmap file '" + first + "'\n");
    EXPECT_EQ(result.status, 1);
    // The one .bmp entry is the symlink itself. No later map is written after the failure.
    EXPECT_EQ(bmp_count(dir.path()), 1u);

    // A small file fits the stream's buffer: only the flush or the close can find the full disk.
    uint8_t pixels[64] = {};
    const image_buffer image{8, 8, 8, 64, pixels, nullptr};
    // The true field lets the existing name be replaced without a question being asked.
    const output_options replace{picture_format::bmp, true};
    const std::string path = (dir / first).string();
    int written = 0;
    const std::string printed =
        capture_stdout([&] { written = write_sheet_picture(path.c_str(), &image, &replace); });
    EXPECT_EQ(printed, "error: write bitmap '" + path + "'\n");
    EXPECT_EQ(written, -1);
}

TEST(OutputFile, UnsupportedBitCountTouchesNoFile) {
    scratch_dir dir;
    uint8_t pixels[16] = {};
    const std::string path = (dir / "out.bmp").string();
    const output_options ask{picture_format::bmp, false};
    // Each unsupported bit count must be refused while the header is being built, before any file
    // is created, so the path never appears.
    for (int bit_count : {0, 2, 12, 65540, -4}) {
        const image_buffer image{4, 4, bit_count, 16, pixels, nullptr};
        int result = 0;
        EXPECT_EQ(capture_stdout([&] { result = write_sheet_picture(path.c_str(), &image, &ask); }),
                  "error: create bitmap header\n")
            << bit_count;
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(fs::exists(path));
    }
}

}  // namespace
