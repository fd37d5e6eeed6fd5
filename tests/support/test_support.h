// Shared helpers of the tests: scratch folders, running the executable, reading files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct command_result {
    int status;          // exit status, or -1 when the command did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a shell command in the folder, feeding stdin_text to its standard input
// (closed standard input when stdin_text is empty).
command_result run_command(const std::string& command, const std::filesystem::path& folder,
                           const std::string& stdin_text = "");
// Runs the vornakest executable with the arguments (each quoted for the shell).
command_result run_vornakest(const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder,
                             const std::string& stdin_text = "");
std::string shell_quote(const std::string& text);

// Runs the action and returns everything it printed on standard output.
std::string capture_stdout(const std::function<void()>& action);

// The text with every occurrence of from replaced by to.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// A fresh, empty folder under the system's temporary folder, removed on destruction.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// True when the program can be found on PATH (or is an absolute path that exists).
bool have_program(const std::string& program);
// The Python interpreter that has Debian's Pillow, or "" when there is none.
std::string python_with_pillow();
// ImageMagick's convert (not a stand-in), or "" when it is not installed.
std::string imagemagick_convert();
// The shared test corpus folder, or "" when this clone has none beside it.
std::string shared_testdata_dir();
// True when this build writes Tiled files: it has libxml2 and libpng (asked without printing).
bool build_writes_tiled_files();
