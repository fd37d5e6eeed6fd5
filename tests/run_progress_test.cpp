// The progress line: on a terminal (a pseudo-terminal made by script(1)), "map N of 31:
// NAME, P%" rewritten in place and blanked before any line of the run, and in its place at
// the end of a good run a line saying what was written where; the run's lines stay those of
// a run without a terminal. Without a terminal, nothing on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the program with standard output and standard error on one pseudo-terminal.
command_result run_on_terminal(const std::vector<std::string>& arguments, const fs::path& folder) {
    std::string command = shell_quote(VORNAKEST_EXE);
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    return run_command("script -qec " + shell_quote(command) + " /dev/null </dev/null", folder);
}

// The terminal's text without the progress line: each "\rmap N of M: NAME, P%" and each
// blanking "\r   \r" taken out, and the terminal's line ends made "\n".
std::string without_progress(const std::string& text) {
    std::string lines = std::regex_replace(text, std::regex("\r\n"), "\n");
    lines = std::regex_replace(lines, std::regex("\rmap [0-9]+ of [0-9]+: [^\r\n]*, [0-9]+%"), "");
    return std::regex_replace(lines, std::regex("\r +\r"), "");
}

struct progress_case {
    const char* what;
    std::vector<std::string> arguments;
    const char* full_map;  // or null: a map whose file is a link to /dev/full
    const char* summary;   // the last line of the terminal, or null for none
};

// The terminal's text without the summary line, which must be its last line.
std::string without_summary(const std::string& text, const char* summary) {
    if (summary == nullptr) {
        EXPECT_EQ(text.find(" written to "), std::string::npos) << text;
        return text;
    }
    const std::string line = std::string(summary) + "\n";
    EXPECT_TRUE(text.ends_with(line)) << text;
    return text.ends_with(line) ? text.substr(0, text.size() - line.size()) : text;
}

TEST(RunProgress, ShownOnATerminalAndClearedBeforeEveryLine) {
    if (!have_program("script"))
        GTEST_SKIP() << "no script(1) to make a pseudo-terminal";
    const std::vector<progress_case> cases = {
        {"BMP", {"--verbose"}, nullptr, "31 maps written to the current folder"},
        {"PNG, scaled",
         {"--png", "--verbose", "--scale", "2"},
         nullptr,
         "31 maps written to the current folder"},
        {"full device at the third map", {"--verbose"}, "u2.Pangea.bmp", nullptr},
        {"one map into a new folder",
         {"--map", "2", "--output-dir", "new/maps"},
         nullptr,
         "1 map written to new/maps/"},
        {"two maps and the sheets",
         {"--map", "2", "--map", "X", "--output-dir", "out/", "--export-sheets"},
         nullptr,
         "2 maps written to out/"},
    };
    for (const progress_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file_bytes(dir / "demo.fdi", make_demo_image());
        if (c.full_map != nullptr)
            fs::create_symlink("/dev/full", dir / c.full_map);
        std::vector<std::string> arguments = {"-d", "demo.fdi", "--overwrite"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const command_result plain = run_vornakest(arguments, dir.path());
        const command_result terminal = run_on_terminal(arguments, dir.path());
        EXPECT_EQ(terminal.status, plain.status);
        // The run's own lines, unchanged and in order; the progress for the first map.
        EXPECT_EQ(without_summary(without_progress(terminal.output), c.summary), plain.output);
        EXPECT_NE(terminal.output.find("\rmap 1 of "), std::string::npos);
        // Every line of the run starts on a clear line: after a line end, or after the
        // progress line was blanked.
        const std::regex line_after_progress("%[^\r\n]*[a-z']");
        EXPECT_FALSE(std::regex_search(terminal.output, line_after_progress)) << terminal.output;

        // Without a terminal: nothing on standard error.
        const command_result quiet = run_command(
            shell_quote(VORNAKEST_EXE) + " -d demo.fdi --overwrite --png 2>err.txt", dir.path());
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(fs::file_size(dir / "err.txt"), 0u);
    }
}

}  // namespace
