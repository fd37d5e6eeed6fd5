// The long options beyond the usage text: their refusals, the output folder, the container
// header size, the written-file lines and the version.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_content.h"
#include "fat12_builder.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct cli_case {
    std::vector<std::string> arguments;
    std::string output;
    int status;
};

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) text += "[" + a + "]";
    return text;
}

size_t files_in(const fs::path& folder) {
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().filename() != "game.fdi")
            ++count;
    }
    return count;
}

std::string question(const std::string& path) {
    return "'" + path + "' already exists\noverwrite ? (Y or N): ";
}

std::string wrote_lines(const std::string& prefix, size_t maps) {
    std::string lines;
    for (size_t row = 0; row < maps; ++row) {
        lines += "wrote '" + prefix + map_catalogue[row].file_name + "'\n";
    }
    return lines;
}

TEST(LongOptions, RefusalsPrintOneLineAndTouchNothing) {
    const std::string version = std::string("vornakest ") + VORNAKEST_VERSION + "\n" +
                                "PNG: " VERSION_PNG "; Tiled: " VERSION_TILED "\n";
    const std::vector<cli_case> cases = {
        {{"--output-dir"}, "error: no output directory name\n", 1},
        {{"-t", "--header-size"}, "error: no header size\n", 1},
        {{"--header-size", ""}, "error: illegal header size ''\n", 1},
        {{"--header-size", "-1"}, "error: illegal header size '-1'\n", 1},
        {{"--header-size", "+512"}, "error: illegal header size '+512'\n", 1},
        {{"--header-size", " 512"}, "error: illegal header size ' 512'\n", 1},
        {{"--header-size", "512 "}, "error: illegal header size '512 '\n", 1},
        {{"--header-size", "4k"}, "error: illegal header size '4k'\n", 1},
        {{"--header-size", "0x1000"}, "error: illegal header size '0x1000'\n", 1},
        {{"--header-size", "1048577"}, "error: illegal header size '1048577'\n", 1},
        // Numbers that wrap around 32 or 64 bits to a small value are refused all the same.
        {{"--header-size", "4294967296"}, "error: illegal header size '4294967296'\n", 1},
        {{"--header-size", "18446744073709555712"},
         "error: illegal header size '18446744073709555712'\n",
         1},
        {{"--header-size", "--list"}, "error: illegal header size '--list'\n", 1},
        // Refused options stay refused; names are compared whole.
        {{"--list", "-x"}, "error: unknown option '-x'\n", 1},
        {{"--Version"}, "error: unknown option '--Version'\n", 1},
        {{"--output"}, "error: unknown option '--output'\n", 1},
        {{"--verbose", "stray"}, "error: illegal parameter 'stray'\n", 1},
        // The version is answered at once, like the usage text, but as a success.
        {{"--version"}, version, 0},
        {{"-n", "--version", "stray", "--bogus"}, version, 0},
        {{"--bogus", "--version"}, "error: unknown option '--bogus'\n", 1},
        {{"--version", "--help"}, version, 0},
        {{"--list", "--help"}, std::string("usage: vornakest [options]\n"), 1},
        // A missing output folder is made only once the inputs are read: not at all here.
        {{"--output-dir", "nowhere", "-d", "missing.fdi"},
         "open error 'missing.fdi'\nerror: read disk image 'missing.fdi'\n"
         "error: read shapes from disk image\n",
         1},
        {{"--output-dir", "plain-file"},
         "error: output directory 'plain-file' is not a folder\n",
         1},
        {{"--output-dir", ""}, "error: empty output directory name\n", 1},
    };
    scratch_dir dir;
    write_file_bytes(dir / "plain-file", {1, 2, 3});
    for (const cli_case& c : cases) {
        const command_result result = run_vornakest(c.arguments, dir.path());
        if (c.arguments.back() == "--help") {
            EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << shown(c.arguments);
        } else {
            EXPECT_EQ(result.output, c.output) << shown(c.arguments);
        }
        EXPECT_EQ(result.status, c.status) << shown(c.arguments);
    }
    EXPECT_EQ(files_in(dir.path()), 1u);  // only the plain file: nothing was written
}

TEST(LongOptions, OutputFolderTakesEveryFileAndNamesItsPaths) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    fs::create_directories(dir / "out" / "deep");

    // A trailing '/' is not doubled; every map and sheet lands in the folder, one line each.
    command_result result = run_vornakest(
        {"-d", "game.fdi", "--output-dir", "out/deep/", "--verbose", "--export-sheets"},
        dir.path());
    EXPECT_EQ(result.output, "wrote 'out/deep/u2.shapes.bmp'\nwrote 'out/deep/u2.masks.bmp'\n" +
                                 wrote_lines("out/deep/", map_count));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(files_in(dir / "out" / "deep"), static_cast<size_t>(map_count) + 2);
    EXPECT_EQ(files_in(dir.path()), 1u);  // the folder "out" only

    // Without "--verbose" a successful run prints nothing; the same maps come out.
    fs::create_directories(dir / "plain");
    result = run_vornakest({"-d", "game.fdi", "--output-dir", "plain"}, dir.path());
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    for (const map_entry& entry : map_catalogue) {
        EXPECT_TRUE(read_file_bytes(dir / "plain" / entry.file_name) ==
                    read_file_bytes(dir / "out" / "deep" / entry.file_name))
            << entry.file_name;
    }

    // The overwrite question and the failure line name the joined path; the files written
    // before the refusal are reported, the refused one and those after it are not.
    const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
    write_file_bytes(dir / "plain" / map_catalogue[4].file_name, kept);
    result = run_vornakest({"--verbose", "-d", "game.fdi", "--output-dir", "plain"}, dir.path(),
                           "x\nn\n");
    const std::string fifth = std::string("plain/") + map_catalogue[4].file_name;
    EXPECT_EQ(result.output, question("plain/u2.Legends.bmp") +
                                 "error: write bitmap file 'plain/u2.Legends.bmp'\n");
    EXPECT_EQ(result.status, 1);

    result = run_vornakest({"--verbose", "-d", "game.fdi", "--output-dir", "plain", "--overwrite"},
                           dir.path());
    EXPECT_EQ(result.output, wrote_lines("plain/", map_count));
    EXPECT_EQ(result.status, 0);
    write_file_bytes(dir / "plain" / map_catalogue[4].file_name, kept);
    result = run_vornakest({"--verbose", "-d", "game.fdi", "--output-dir", "plain"}, dir.path(),
                           "yyyyn");
    std::string expected;
    for (int row = 0; row < 5; ++row) {
        const std::string path = std::string("plain/") + map_catalogue[row].file_name;
        expected += question(path);
        if (row < 4)
            expected += "wrote '" + path + "'\n";
    }
    EXPECT_EQ(result.output, expected + "error: write bitmap file '" + fifth + "'\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file_bytes(dir / "plain" / map_catalogue[4].file_name), kept);
}

TEST(LongOptions, MissingOutputFolderIsMadeOnlyWhenTheInputsAreGood) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    write_file_bytes(dir / "plain-file", {1, 2, 3});
    write_file_bytes(dir / "bad.bmp", {'B', 'M', 0, 0});
    ASSERT_EQ(run_vornakest({"-d", "game.fdi", "--export-sheets", "--no-maps"}, dir.path()).status,
              0);
    // Each refusal comes from reading or checking an input: no folder is left behind.
    const std::vector<cli_case> refused = {
        {{"-d", "missing.fdi", "--output-dir", "new/deep"},
         "open error 'missing.fdi'\nerror: read disk image 'missing.fdi'\n"
         "error: read shapes from disk image\n",
         1},
        {{"-s", "bad.bmp", "--output-dir", "new/deep", "--export-sheets"},
         "error: read_bitmap() - can't read bitmap header\nerror: read 'bad.bmp'\n"
         "error: read shape bitmap 'bad.bmp'\n",
         1},
        // Good sheets, but no maps to read: no sheet is written either.
        {{"-s", "u2.shapes.bmp", "-m", "u2.masks.bmp", "-d", "missing.fdi", "--output-dir", "new",
          "--export-sheets"},
         "open error 'missing.fdi'\nerror: read disk image 'missing.fdi'\n"
         "error: read image file 'missing.fdi'\n",
         1},
        {{"-d", "game.fdi", "--output-dir", "plain-file/new"},
         "error: create folder 'plain-file' - Not a directory\n"
         "error: can't create output directory 'plain-file/new'\n",
         1},
    };
    for (const cli_case& c : refused) {
        const command_result result = run_vornakest(c.arguments, dir.path());
        EXPECT_EQ(result.output, c.output) << shown(c.arguments);
        EXPECT_EQ(result.status, c.status) << shown(c.arguments);
        EXPECT_FALSE(fs::exists(dir / "new")) << shown(c.arguments);
    }
    EXPECT_EQ(files_in(dir.path()), 4u);

    // A good run makes the folder and its parents, and a second run uses them.
    for (const char* folder : {"new/deep/", "new/deep"}) {
        const command_result result = run_vornakest(
            {"-d", "game.fdi", "--output-dir", folder, "--map", "3", "--verbose", "--overwrite"},
            dir.path());
        EXPECT_EQ(result.output, std::string("wrote '") + folder +
                                     (folder[std::strlen(folder) - 1] == '/' ? "" : "/") +
                                     map_catalogue[3].file_name + "'\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(files_in(dir / "new" / "deep"), 1u);
    }
}

TEST(LongOptions, HeaderSizeReadsRawAndOtherContainers) {
    scratch_dir dir;
    const std::vector<fat12_file> files = make_demo_files();
    write_file_bytes(dir / "game.fdi", build_fat12_image(fat12_layout::sectors_1232, files));
    fs::create_directories(dir / "usual");
    ASSERT_EQ(run_vornakest({"-d", "game.fdi", "--output-dir", "usual"}, dir.path()).status, 0);

    struct container {
        uint32_t header;
        fat12_layout layout;
    };
    // The largest header accepted, a raw sector image, and a small header on the other sizes.
    for (const container& c :
         {container{0, fat12_layout::sectors_1232}, container{512, fat12_layout::sectors_1440},
          container{1048576, fat12_layout::sectors_1280}}) {
        const std::string size = std::to_string(c.header);
        SCOPED_TRACE(size);
        const std::string image = "header" + size + ".img";
        const std::string out = "out" + size;
        write_file_bytes(dir / image, build_fat12_image(c.layout, files, c.header));
        fs::create_directories(dir / out);
        const command_result result =
            run_vornakest({"--header-size", size, "-d", image, "--output-dir", out}, dir.path());
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 0);
        for (const map_entry& entry : map_catalogue) {
            EXPECT_TRUE(read_file_bytes(dir / out / entry.file_name) ==
                        read_file_bytes(dir / "usual" / entry.file_name))
                << entry.file_name;
        }
    }

    // Without the option the raw image is recognised by its size as raw sectors (HDM), and a
    // later option wins.
    fs::create_directories(dir / "raw");
    const command_result raw =
        run_vornakest({"-d", "header0.img", "--output-dir", "raw"}, dir.path());
    EXPECT_EQ(raw.output, "");
    EXPECT_EQ(raw.status, 0);
    for (const map_entry& entry : map_catalogue) {
        EXPECT_TRUE(read_file_bytes(dir / "raw" / entry.file_name) ==
                    read_file_bytes(dir / "usual" / entry.file_name))
            << entry.file_name;
    }
    const command_result overridden = run_vornakest(
        {"--header-size", "0", "--header-size", "4096", "-d", "header0.img", "--list"}, dir.path());
    EXPECT_NE(overridden.output.find("unsupported image 'header0.img'\n"), std::string::npos);
    EXPECT_EQ(overridden.status, 1);
}

}  // namespace
