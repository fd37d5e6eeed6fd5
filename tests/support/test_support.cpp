/*
 * Helpers for the tests: they run shell commands and the built executable, capture printed output,
 * make temporary folders for each test, read and write whole files, and look for outside tools.
 * run_vornakest quotes each argument and passes the command line to run_command, which adds cd,
 * the standard input redirection and 2>&1 before calling popen. build_writes_tiled_files uses
 * capture_stdout to silence the require_* calls it makes.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "png/png_file.h"
#include "tiled/tiled_files.h"

namespace fs = std::filesystem;

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'; inside single quotes the shell expands nothing.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

command_result run_command(const std::string& command, const fs::path& folder,
                           const std::string& stdin_text) {
    // The parentheses make the redirections added below apply to the whole command, including
    // compound ones such as "a && b".
    std::string full = "cd " + shell_quote(folder.string()) + " && (" + command + ")";
    fs::path input_file;
    if (stdin_text.empty()) {
        full += " </dev/null";
    } else {
        // The text goes through a file in the run folder rather than a pipe, and the file is
        // removed once pclose returns.
        input_file = folder / ".stdin.txt";
        std::ofstream(input_file, std::ios::binary) << stdin_text;
        full += " <" + shell_quote(input_file.string());
    }
    // Placed after the input redirection, this sends standard error into the same pipe, so output
    // holds both streams interleaved.
    full += " 2>&1";
    command_result result{-1, {}};
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("popen failed");
    std::array<char, 65536> chunk;
    size_t got;
    // The pipe is drained to end of file before pclose so the child never blocks on a full pipe.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), got);
    }
    const int status = pclose(pipe);
    // A command killed by a signal does not count as exited, so status keeps -1.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (!input_file.empty())
        fs::remove(input_file);
    return result;
}

command_result run_vornakest(const std::vector<std::string>& arguments, const fs::path& folder,
                             const std::string& stdin_text) {
    std::string command = shell_quote(VORNAKEST_EXE);
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    return run_command(command, folder, stdin_text);
}

std::string capture_stdout(const std::function<void()>& action) {
    // Flushing before capture keeps earlier buffered output out of the result; flushing after
    // makes sure the action's buffered output is captured.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains from is not
    // rescanned: replacing "a" with "aa" in "aa" gives "aaaa".
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

scratch_dir::scratch_dir() {
    // The counter is shared by every scratch_dir in the process, and the process id keeps names
    // apart between test processes. If a name already exists, create_directory returns false and
    // the next number is tried.
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        path_ =
            base / ("vornakest-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        if (fs::create_directory(path_))
            break;
    }
}

scratch_dir::~scratch_dir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<uint8_t> read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // istreambuf_iterator copies every byte, white space included.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // An open that failed also leaves the stream failed, so both cases report here.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

bool have_program(const std::string& program) {
    // A name containing a slash is checked directly for execute permission; a bare name is looked
    // up with the shell's command -v.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    return std::system(("command -v " + shell_quote(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string python_with_pillow() {
    // Returns the first interpreter, the fixed path before the PATH lookup, that can import PIL.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe = shell_quote(python) + " -c 'import PIL' >/dev/null 2>&1";
        if (have_program(python) && std::system(probe.c_str()) == 0)
            return python;
    }
    return "";
}

std::string imagemagick_convert() {
    const std::string convert = "/usr/bin/convert";
    // The version text must mention ImageMagick, so another program installed as convert is not
    // accepted.
    const std::string probe = convert + " -version 2>/dev/null | grep -q ImageMagick";
    if (access(convert.c_str(), X_OK) == 0 && std::system(probe.c_str()) == 0)
        return convert;
    return "";
}

std::string shared_testdata_dir() {
    const fs::path dir = SHARED_TESTDATA_DIR;
    // The bmp subfolder marks the corpus as present; the returned path is canonical.
    return fs::is_directory(dir / "bmp") ? fs::canonical(dir).string() : "";
}

bool build_writes_tiled_files() {
    bool writes = false;
    // Both checks must return 0, and && skips the PNG check when XML support is missing.
    capture_stdout(
        [&] { writes = require_xml_support("--export-tiled") == 0 && require_png_support() == 0; });
    return writes;
}
