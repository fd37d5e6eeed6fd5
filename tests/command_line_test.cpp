// The command line as a user meets it: the real executable, whole output and exit status.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Compared byte for byte with the tool's whole output, the blank last line included, so any change
// to the wording or spacing of the usage has to be made here as well.
const std::string usage_text =
    "usage: vornakest [options]\n"
    "option:\n"
    "        -d|--disk|--game-disk DISK-IMG\n"
    "                                specify game disk\n"
    "                                read 'U2_Razodu.fdi' if not specified\n"
    "        -s|--shape SHAPES-BMP   read shape data from specified file\n"
    "        -m|--mask  MASK-BMP     read mask data from specified file\n"
    "        -M|--no-mask            not use mask data\n"
    "        -N|--no-shores          draw not shores\n"
    "        -n|--no-npcs            draw no NPCs/monsters\n"
    "        -t|--time-doors         draw time doors\n"
    "           --overwrite          overwrite output files\n"
    "        -?|--help               print usage\n"
    "\n";

// One run of the executable: its arguments without the program name, and the exact text it must
// print.
struct cli_case {
    std::vector<std::string> arguments;
    std::string output;
};

// Every case must exit with status 1. The cases fix the parser's rules: a --help met before any
// fault wins, -h works though the usage does not list it, short options are not bundled (-nN is
// refused whole), long names are matched with their case, a lone - is an unknown option while an
// empty string is an illegal parameter, and a value option with nothing after it names the missing
// file.
TEST(CommandLine, RefusalsPrintOneLineAndExitOne) {
    const std::vector<cli_case> cases = {
        {{"-?"}, usage_text},
        {{"-h"}, usage_text},
        {{"--help"}, usage_text},
        {{"-n", "--help"}, usage_text},
        {{"--help", "bare-name"}, usage_text},
        {{"--help", "--bogus"}, usage_text},
        {{"bare-name"}, "error: illegal parameter 'bare-name'\n"},
        {{""}, "error: illegal parameter ''\n"},
        {{"-t", "map.fdi"}, "error: illegal parameter 'map.fdi'\n"},
        {{"-"}, "error: unknown option '-'\n"},
        {{"-nN"}, "error: unknown option '-nN'\n"},
        {{"-o"}, "error: unknown option '-o'\n"},
        {{"--Help"}, "error: unknown option '--Help'\n"},
        {{"-d"}, "error: no disk image filename\n"},
        {{"--disk"}, "error: no disk image filename\n"},
        {{"--game-disk"}, "error: no disk image filename\n"},
        {{"-s"}, "error: no shape bitmap filename\n"},
        {{"--shape"}, "error: no shape bitmap filename\n"},
        {{"-m"}, "error: no mask bitmap filename\n"},
        {{"-t", "--mask"}, "error: no mask bitmap filename\n"},
        // A value option takes the next argument unchanged, even one that looks like an option.
        {{"-d", "-t", "stray"}, "error: illegal parameter 'stray'\n"},
        {{"-s", "--help", "-x"}, "error: unknown option '-x'\n"},
    };
    // Every run gets this directory as its working directory.
    scratch_dir dir;
    for (const cli_case& c : cases) {
        const command_result result = run_vornakest(c.arguments, dir.path());
        std::string shown;
        // Each argument is shown in brackets, so a failing empty argument still appears as [].
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(result.output, c.output) << shown;
        EXPECT_EQ(result.status, 1) << shown;
    }
}

TEST(CommandLine, DefaultsHold) {
    run_settings settings;
    // argv is built as main receives it: the program name first and a null pointer after the last
    // argument, with argc 1.
    char program[] = "vornakest";
    char* argv[] = {program, nullptr};
    ASSERT_EQ(parse_command_line(1, argv, &settings), 0);
    EXPECT_STREQ(settings.disk_image, "U2_Razodu.fdi");
    EXPECT_EQ(settings.header_size, 4096u);
    EXPECT_EQ(settings.shape_bitmap, nullptr);
    EXPECT_EQ(settings.mask_bitmap, nullptr);
    // The six flags are added up so that one check proves all of them zero.
    EXPECT_EQ(settings.use_bitmap_files + settings.no_mask + settings.no_shores + settings.no_npcs +
                  settings.time_doors + settings.overwrite,
              0);
}

// Expected settings after parsing; the strings are compared with EXPECT_STREQ, so nullptr means
// the parser must leave that field unset.
struct parsed_case {
    std::vector<std::string> arguments;
    const char* disk;
    const char* shape;
    const char* mask;
    bool use_bitmap_files, no_mask, no_shores, no_npcs, time_doors, overwrite;
};

// The cases show the implications: -M also sets no_shores, -s or -m sets use_bitmap_files, the
// last disk option wins, a mask given before -M is dropped while one given after it is kept, and a
// value option takes the next argument as it is, whether -t or -.
TEST(CommandLine, OptionsAndTheirImplications) {
    const std::vector<parsed_case> cases = {
        {{"-d", "-t"}, "-t", nullptr, nullptr, 0, 0, 0, 0, 0, 0},
        {{"--disk", "a.fdi", "--game-disk", "b.fdi"}, "b.fdi", nullptr, nullptr, 0, 0, 0, 0, 0, 0},
        {{"-M"}, "U2_Razodu.fdi", nullptr, nullptr, 0, 1, 1, 0, 0, 0},
        {{"-N", "-n", "-t", "--overwrite"}, "U2_Razodu.fdi", nullptr, nullptr, 0, 0, 1, 1, 1, 1},
        {{"--no-shores", "--no-npcs", "--time-doors"},
         "U2_Razodu.fdi",
         nullptr,
         nullptr,
         0,
         0,
         1,
         1,
         1,
         0},
        {{"-m", "m.bmp", "-M", "-s", "s.bmp"}, "U2_Razodu.fdi", "s.bmp", nullptr, 1, 1, 1, 0, 0, 0},
        {{"-M", "-m", "m.bmp", "-s", "s.bmp"}, "U2_Razodu.fdi", "s.bmp", "m.bmp", 1, 1, 1, 0, 0, 0},
        {{"--mask", "m.bmp"}, "U2_Razodu.fdi", nullptr, "m.bmp", 1, 0, 0, 0, 0, 0},
        {{"--shape", "-"}, "U2_Razodu.fdi", "-", nullptr, 1, 0, 0, 0, 0, 0},
        {{"--no-mask", "-N"}, "U2_Razodu.fdi", nullptr, nullptr, 0, 1, 1, 0, 0, 0},
    };
    for (const parsed_case& c : cases) {
        // storage owns the strings and is complete before any pointer is taken; growing it
        // afterwards could move short strings and leave argv pointing at freed memory.
        std::vector<std::string> storage = {"vornakest"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        run_settings settings;
        ASSERT_EQ(parse_command_line(static_cast<int>(storage.size()), argv.data(), &settings), 0);
        // Printed with each failure to tell the cases apart.
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_STREQ(settings.disk_image, c.disk) << shown;
        EXPECT_STREQ(settings.shape_bitmap, c.shape) << shown;
        EXPECT_STREQ(settings.mask_bitmap, c.mask) << shown;
        EXPECT_EQ(settings.use_bitmap_files, c.use_bitmap_files) << shown;
        EXPECT_EQ(settings.no_mask, c.no_mask) << shown;
        EXPECT_EQ(settings.no_shores, c.no_shores) << shown;
        EXPECT_EQ(settings.no_npcs, c.no_npcs) << shown;
        EXPECT_EQ(settings.time_doors, c.time_doors) << shown;
        EXPECT_EQ(settings.overwrite, c.overwrite) << shown;
    }
}

}  // namespace
