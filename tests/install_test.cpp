// "cmake --install": the executable and the manual page land under the prefix, the installed
// program runs, and the manual page renders with man and describes every option and file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(Install, ExecutableAndManualPageRender) {
    if (!have_program("cmake"))
        GTEST_SKIP() << "cmake not on PATH";
    scratch_dir dir;
    // The executable sits at the top of the build tree, which is what "cmake --install" takes.
    const fs::path build_tree = fs::path(VORNAKEST_EXE).parent_path();
    const command_result installed =
        run_command("cmake --install " + shell_quote(build_tree.string()) + " --prefix " +
                        shell_quote((dir / "prefix").string()),
                    dir.path());
    ASSERT_EQ(installed.status, 0) << installed.output;

    const fs::path program = dir / "prefix" / "bin" / "vornakest";
    const command_result version =
        run_command(shell_quote(program.string()) + " --version", dir.path());
    EXPECT_EQ(version.output, std::string("vornakest ") + VORNAKEST_VERSION + "\n" +
                                  "PNG: " VERSION_PNG "; Tiled: " VERSION_TILED "\n");
    EXPECT_EQ(version.status, 0);

    const fs::path page = dir / "prefix" / "share" / "man" / "man1" / "vornakest.1";
    ASSERT_TRUE(fs::exists(page));
    const std::vector<uint8_t> text = read_file_bytes(page);
    EXPECT_EQ(text, read_file_bytes(fs::path(SOURCE_DIR) / "doc" / "vornakest.1"));
    // The page's title line carries the version the build was made with.
    const std::string title =
        std::string(".TH VORNAKEST 1 \"\" \"vornakest ") + VORNAKEST_VERSION + "\"";
    EXPECT_EQ(std::string(text.begin(),
                          text.begin() + static_cast<long>(std::min(text.size(), title.size()))),
              title);

    if (!have_program("man"))
        GTEST_SKIP() << "man not installed";
    // Rendered without a pager at a fixed width; warnings of the formatter go to the
    // second file and must not appear.
    const command_result rendered = run_command(
        "MANWIDTH=80 man --warnings -P cat -l " + shell_quote(page.string()) + " 2>warnings.txt",
        dir.path());
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    const std::vector<uint8_t> warnings = read_file_bytes(dir / "warnings.txt");
    EXPECT_EQ(std::string(warnings.begin(), warnings.end()), "");
    const std::string& shown = rendered.output;
    for (const char* expected : {"VORNAKEST(1)",
                                 "SYNOPSIS",
                                 "OPTIONS",
                                 "EXIT STATUS",
                                 "EXAMPLES",
                                 "-d, --disk, --game-disk DISK-IMG",
                                 "-s, --shape SHAPES-BMP",
                                 "-m, --mask MASK-BMP",
                                 "-M, --no-mask",
                                 "-N, --no-shores",
                                 "-n, --no-npcs",
                                 "-t, --time-doors",
                                 "--overwrite",
                                 "--output-dir DIR",
                                 "--export-sheets",
                                 "--header-size BYTES",
                                 "--list",
                                 "--verbose",
                                 "-?, -h, --help",
                                 "--version",
                                 "u2.shapes.bmp",
                                 "u2.masks.bmp",
                                 "'NAME' already exists",
                                 "overwrite ? (Y or N):",
                                 "U2_Razodu.fdi"}) {
        EXPECT_NE(shown.find(expected), std::string::npos) << expected;
    }
    for (const map_entry& entry : map_catalogue) {
        EXPECT_NE(shown.find(std::string("       ") + entry.file_name + "\n"), std::string::npos)
            << entry.file_name;
    }
}

}  // namespace
