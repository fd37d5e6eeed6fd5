// A run reads its disk image once: the tiles and the maps come from the same bytes even when
// another program replaces the file while the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "fat12_builder.h"
#include "platform/platform.h"
#include "synthetic_game.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// What the hook does at each read: counts it and, at the first, moves the replacement
// image over the run's image, as a program saving by renaming would.
struct replacement {
    fs::path replacement_image;
    fs::path run_image;
    int reads = 0;
};
replacement* active_replacement = nullptr;

void replace_image(FILE*) {
    if (active_replacement->reads++ == 0)
        fs::rename(active_replacement->replacement_image, active_replacement->run_image);
}

// Runs the program in this process on image.fdi in the folder (Legends only, into out/).
int run_in_process(const fs::path& folder) {
    fs::create_directory(folder / "out");
    const std::string image = (folder / "image.fdi").string();
    const std::string out = (folder / "out").string();
    std::vector<std::string> arguments = {"vornakest", "-d",    image, "--output-dir",
                                          out,         "--map", "0"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    run_settings settings{};
    if (parse_command_line(static_cast<int>(argv.size()), argv.data(), &settings) != 0)
        return -1;
    int status = -1;
    capture_stdout([&] { status = run_sequence(&settings); });
    return status;
}

TEST(RunOneImage, ImageReplacedDuringTheRunIsNotMixedIn) {
    // The replacement differs in every tile and every map cell.
    std::vector<fat12_file> other = build_game_files({});
    for (fat12_file& file : other) {
        for (uint8_t& byte : file.data) byte = static_cast<uint8_t>(byte ^ 0x5A);
    }
    scratch_dir alone;
    write_file_bytes(alone / "image.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, build_game_files({})));
    ASSERT_EQ(run_in_process(alone.path()), 0);
    const std::vector<uint8_t> expected = read_file_bytes(alone / "out/u2.Legends.bmp");
    scratch_dir other_alone;
    write_file_bytes(other_alone / "image.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, other));
    ASSERT_EQ(run_in_process(other_alone.path()), 0);
    ASSERT_NE(read_file_bytes(other_alone / "out/u2.Legends.bmp"), expected);

    scratch_dir raced;
    write_file_bytes(raced / "image.fdi",
                     build_fat12_image(fat12_layout::sectors_1232, build_game_files({})));
    write_file_bytes(raced / "other.fdi", build_fat12_image(fat12_layout::sectors_1232, other));
    replacement swap{raced / "other.fdi", raced / "image.fdi"};
    active_replacement = &swap;
    platform_read_hook = replace_image;
    const int status = run_in_process(raced.path());
    platform_read_hook = nullptr;
    active_replacement = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(swap.reads, 1);
    EXPECT_FALSE(fs::exists(raced / "other.fdi"));  // the replacement did happen
    EXPECT_EQ(read_file_bytes(raced / "out/u2.Legends.bmp"), expected);
}

}  // namespace
