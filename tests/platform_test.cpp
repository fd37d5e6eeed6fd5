// The platform layer on this system: file status, path separators, and replacing a file.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_name.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Platform, FileStatusTellsFilesFromFoldersAndOthers) {
    scratch_dir dir;
    write_file_bytes(dir / "file", bytes_of("x"));
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct status_case {
        std::string path;  // relative to the scratch folder
        bool exists, regular_file, directory;
    };
    const status_case cases[] = {
        {"file", true, true, false},           {"folder", true, false, true},
        {"folder/", true, false, true},        {"fifo", true, false, false},
        {"missing", false, false, false},      {"file/", false, false, false},
        {"missing/file", false, false, false},
    };
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = (dir / c.path).string();
        EXPECT_EQ(platform_path_exists(path.c_str()), c.exists);
        EXPECT_EQ(platform_is_regular_file(path.c_str()), c.regular_file);
        EXPECT_EQ(platform_is_directory(path.c_str()), c.directory);
    }
    EXPECT_FALSE(platform_path_exists(""));
}

TEST(Platform, CreateDirectoriesMakesTheMissingParents) {
    scratch_dir dir;
    write_file_bytes(dir / "file", bytes_of("x"));
    std::filesystem::create_directory(dir / "there");
    struct create_case {
        std::string path;  // relative to the scratch folder
        int result;
        std::string output;  // with SCRATCH/ for the scratch folder
    };
    const create_case cases[] = {
        {"there", 0, ""},
        {"a/b/c", 0, ""},
        {"a/b/d//", 0, ""},
        {"there//e/f", 0, ""},
        {"a/b/c", 0, ""},  // made by the case above
        {"file", -1, "error: create folder 'SCRATCH/file' - Not a directory\n"},
        {"file/g", -1, "error: create folder 'SCRATCH/file' - Not a directory\n"},
        {"a/b/c/file2/../h", 0, ""},
    };
    for (const create_case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = (dir / c.path).string();
        int result = 1;
        const std::string output =
            capture_stdout([&] { result = platform_create_directories(path.c_str()); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(output, replace_all(c.output, "SCRATCH/", (dir.path() / "").string()));
        if (c.result == 0) {
            EXPECT_TRUE(std::filesystem::is_directory(path));
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/d"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "file"));
    // A relative path, from the current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(platform_create_directories("rel/x"), 0);
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "rel/x"));
}

TEST(Platform, OnlyTheSlashSeparatesFolders) {
    EXPECT_TRUE(platform_is_path_separator('/'));
    for (char c : {'\\', ':', 'a', '.', '\0'}) EXPECT_FALSE(platform_is_path_separator(c)) << c;
}

TEST(Platform, ReplaceFileMovesTheFileOverTheTarget) {
    struct replace_case {
        const char* name;
        bool source_exists;
        bool target_exists;
        const char* target;  // relative to the scratch folder
        int result;
        const char* reason;  // of the printed line, when it fails
    };
    const replace_case cases[] = {
        {"over an existing file", true, true, "target", 0, nullptr},
        {"to a new name", true, false, "target", 0, nullptr},
        {"missing source", false, true, "target", -1, "No such file or directory"},
        {"into a missing folder", true, false, "missing/target", -1, "No such file or directory"},
        {"over a folder", true, false, "folder", -1, "Is a directory"},
    };
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        const std::string source = (dir / "source").string();
        const std::string target = (dir / c.target).string();
        std::filesystem::create_directory(dir / "folder");
        if (c.source_exists)
            write_file_bytes(source, bytes_of("new"));
        if (c.target_exists)
            write_file_bytes(target, bytes_of("old"));
        int result = 1;
        const std::string output =
            capture_stdout([&] { result = platform_replace_file(source.c_str(), target.c_str()); });
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(output, "");
            EXPECT_EQ(read_file_bytes(target), bytes_of("new"));
            EXPECT_FALSE(std::filesystem::exists(source));
            continue;
        }
        EXPECT_EQ(output,
                  "error: replace '" + target + "' with '" + source + "' - " + c.reason + "\n");
        // A failed move leaves both names as they were.
        EXPECT_EQ(std::filesystem::exists(source), c.source_exists);
        if (c.target_exists) {
            EXPECT_EQ(read_file_bytes(target), bytes_of("old"));
        }
    }
}

}  // namespace

// The temporary name keeps the final name's folder and is no longer than the final name
// (unless that is seven bytes or shorter), cut at the start of a character.
TEST(Platform, TemporaryNameIsNoLongerThanTheFinalName) {
    struct name_case {
        std::string final_path;
        std::string kept;  // before the mark and the six letters or digits
    };
    const std::string japanese = "\u5730\u56f3";  // two characters of three bytes
    const name_case cases[] = {
        {"u2.Legends.bmp", "u2.Lege"},
        {"out/u2.Legends.bmp", "out/u2.Lege"},
        {"a.bmp", "a.bmp"},
        {"folder.long.name/abcdefg", "folder.long.name/abcdefg"},
        {"abcdefgh", "a"},
        {std::string(250, 'n'), std::string(243, 'n')},
        // The cut would fall after the first byte of the second character.
        {"x" + japanese + "abcde", "x" + japanese.substr(0, 3)},
        {japanese + "abcde", japanese.substr(0, 3)},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.final_path);
        const std::string name = temp_file_name(c.final_path.c_str());
        ASSERT_EQ(name.size(), c.kept.size() + 7);
        EXPECT_EQ(name.substr(0, c.kept.size()), c.kept);
        EXPECT_EQ(name.substr(c.kept.size(), 1), platform_temp_mark);
        EXPECT_NE(temp_file_name(c.final_path.c_str()), name);
    }
}
