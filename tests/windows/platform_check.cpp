// The platform layer as the Windows build has it, run under Wine by run_wine_tests.sh, which
// compares its output with platform_check.expected (the Linux side is tested by
// tests/platform_test.cpp). Works in the current folder, which must be empty; prints a line
// for each check, and the lines of the failing moves, and ends with status 1 when a check
// failed.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace {

int failures = 0;

void check(const std::string& name, bool passed) {
    std::printf("%s %s\n", passed ? "ok" : "FAIL", name.c_str());
    if (!passed)
        ++failures;
}

bool write_text(const char* path, const char* text) {
    FILE* file = platform_fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The file's first line, or "" when it cannot be read.
std::string read_text(const char* path) {
    FILE* file = platform_fopen(path, "rb");
    if (file == nullptr)
        return "";
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    return read ? text : "";
}

}  // namespace

int main() {
    const bool fixtures = write_text("file", "x") && std::filesystem::create_directory("folder");
    check("fixtures made", fixtures);
    struct status_case {
        const char* path;
        bool exists, regular_file, directory;
    };
    const status_case cases[] = {
        {"file", true, true, false},        {".\\file", true, true, false},
        {"folder", true, false, true},      {"folder\\", true, false, true},
        {"folder/", true, false, true},     {".\\folder\\\\", true, false, true},
        {"C:\\", true, false, true},        {"missing", false, false, false},
        {"missing\\", false, false, false}, {"folder\\missing", false, false, false},
    };
    for (const status_case& c : cases) {
        check(std::string("status of '") + c.path + "'",
              platform_path_exists(c.path) == c.exists &&
                  platform_is_regular_file(c.path) == c.regular_file &&
                  platform_is_directory(c.path) == c.directory);
    }
    // One file however it is named: other case, other separators, "..", a hard link.
    check("same file by other spellings", platform_same_file("file", "FILE") &&
                                              platform_same_file("file", ".\\folder\\..\\file") &&
                                              platform_same_file("file", "./file"));
    check("hard link is the same file",
          CreateHardLinkA("hard", "file", nullptr) != 0 && platform_same_file("hard", "file"));
    check("different or missing files differ", !platform_same_file("file", "folder") &&
                                                   !platform_same_file("file", "missing") &&
                                                   !platform_same_file("missing", "missing"));
    check("separators", platform_is_path_separator('\\') && platform_is_path_separator('/') &&
                            !platform_is_path_separator(':'));

    // Moving a file over another, which rename() refuses on Windows, and the moves that fail.
    write_text("source", "new");
    write_text("target", "old");
    check("replace over an existing file", platform_replace_file("source", "target") == 0 &&
                                               read_text("target") == "new" &&
                                               !platform_path_exists("source"));
    write_text("source", "new");
    check("replace to a new name", platform_replace_file("source", "new name") == 0 &&
                                       read_text("new name") == "new" &&
                                       !platform_path_exists("source"));
    check("replace from a missing source",
          platform_replace_file("source", "target") == -1 && read_text("target") == "new");
    write_text("source", "new");
    check("replace into a missing folder",
          platform_replace_file("source", "missing\\target") == -1 && read_text("source") == "new");
    check("replace over a folder", platform_replace_file("source", "folder") == -1 &&
                                       read_text("source") == "new" &&
                                       platform_is_directory("folder"));
    // Names beyond ASCII and beyond any single ANSI code page, in UTF-8: an e with an acute
    // accent, and Japanese for "map" and "folder". The system sees them in UTF-16. The checks
    // mean something only where the ANSI code page has no Japanese (and is not UTF-8), as on a
    // Western Windows and in Wine under run_wine_tests.sh's locale.
    check("ANSI code page without Japanese", GetACP() != CP_UTF8 && GetACP() != 932);
    const char* const source_name = "source\xC3\xA9";
    const char* const target_name = "\xE5\x9C\xB0\xE5\x9B\xB3";
    write_text(source_name, "accented");
    check("replace with names beyond ASCII",
          std::filesystem::exists(L"source\u00E9") &&
              platform_replace_file(source_name, target_name) == 0 &&
              read_text(target_name) == "accented" && !platform_path_exists(source_name) &&
              std::filesystem::is_regular_file(L"\u5730\u56F3"));
    std::filesystem::create_directory(L"\u30D5\u30A9\u30EB\u30C0");
    check("status of a Japanese folder name",
          platform_is_directory("\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\\") &&
              !platform_is_regular_file("\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80"));
    check("a name that is not UTF-8 is not opened",
          platform_fopen("bad\xFF", "wb") == nullptr && errno == EINVAL);

    // Output files: what a name stands for, and a temporary file beside it that replaces the
    // file when committed and leaves it alone when discarded.
    struct replaceable_case {
        const char* path;
        bool replaceable;
    };
    const replaceable_case names[] = {
        {"file", true}, {"missing", true}, {"folder", false}, {"missing\\", false}, {"", false},
    };
    for (const replaceable_case& c : names) {
        char* stands_for = platform_replaceable_file(c.path);
        check(std::string("replaceable '") + c.path + "'",
              c.replaceable ? stands_for != nullptr && std::string(stands_for) == c.path
                            : stands_for == nullptr);
        std::free(stands_for);
    }
    write_text("file", "old");
    platform_temp_file temp;
    bool made = platform_create_temp_file("file", &temp) == 0;
    const std::string temp_name = made ? temp.temp_path : "";
    made = made && temp_name.size() == std::strlen("file~XXXXXX") &&
           temp_name.rfind("file~", 0) == 0 && std::fputs("new", temp.file) >= 0 &&
           std::fclose(std::exchange(temp.file, nullptr)) == 0;
    check("temporary file made", made && read_text("file") == "old");
    check("temporary file committed", made && platform_commit_temp_file(&temp, "file") == 0 &&
                                          read_text("file") == "new" &&
                                          !platform_path_exists(temp_name.c_str()));
    made = platform_create_temp_file("file", &temp) == 0;
    const std::string discarded = made ? temp.temp_path : "";
    made = made && std::fputs("lost", temp.file) >= 0;
    platform_discard_temp_file(&temp);
    check("temporary file discarded",
          made && read_text("file") == "new" && !platform_path_exists(discarded.c_str()));
    // A read-only file is refused, as fopen refuses it.
    _chmod("file", _S_IREAD);
    check("read-only file refused", platform_create_temp_file("file", &temp) == -1 &&
                                        temp.file == nullptr && read_text("file") == "new");
    _chmod("file", _S_IREAD | _S_IWRITE);
    return failures == 0 ? 0 : 1;
}
