// Output files appear complete or not at all. Whole runs of the executable that fail (a file
// size limit, a full file system, a read-only folder) or are killed part way leave under
// every final name either what was there before or a complete file, and no temporary file;
// names that are symbolic links, FIFOs or devices are written through to what they stand for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bytes/little_endian.h"
#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "platform/malloc_ptr.h"
#include "platform/platform.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t map_file_bytes = 2097270;  // one map with the disk's tiles
const std::string first = map_catalogue[0].file_name;
const std::string second = map_catalogue[1].file_name;
const std::vector<uint8_t> old_bytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

std::string program(const std::vector<std::string>& arguments) {
    std::string command = shell_quote(VORNAKEST_EXE);
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    return command;
}

std::string bmp_write_failed(const std::string& name) {
    return "error: write_bitmap() - can't write bitmap data\nerror: write bitmap '" + name +
           "'\nerror: write bitmap file '" + name + "'\n";
}

std::string open_failed(const std::string& name) {
    return "error: open '" + name + "'\nerror: write bitmap file '" + name + "'\n";
}

std::string question(const std::string& name) {
    return "'" + name + "' already exists\noverwrite ? (Y or N): ";
}

// The names in the folder that look like temporary files.
std::vector<std::string> temp_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.find(platform_temp_mark) != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// True when the temporary name is one for the final name (of ASCII characters): the final
// name less its last seven characters, or whole when it has no more, then ~XXXXXX.
bool temp_name_of(const std::string& name, const std::string& final_name) {
    const std::string prefix =
        final_name.substr(0, final_name.size() > 7 ? final_name.size() - 7 : final_name.size()) +
        platform_temp_mark;
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

// True when the file is a whole BMP of one map: as long as its header says, and as a map.
bool complete_map(const fs::path& path) {
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    return bytes.size() == map_file_bytes && bytes[0] == 'B' && bytes[1] == 'M' &&
           load_le32(bytes.data() + 2) == bytes.size();
}

// True when the folder's file system can make files without a name (Linux's O_TMPFILE).
bool unnamed_files_work(const fs::path& folder) {
#ifdef O_TMPFILE
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
#else
    return false;
#endif
}

// A small tmpfs on a folder for the length of a test (mounting needs root; the test skips
// where it is not allowed).
class small_tmpfs {
public:
    small_tmpfs(const fs::path& at, const char* options) : at_(at) {
        fs::create_directory(at);
        mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
    }
    ~small_tmpfs() {
        if (mounted_)
            umount2(at_.c_str(), MNT_DETACH);
    }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    bool make_read_only() const {
        return mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path at_;
    bool mounted_;
};

class AtomicOutput : public testing::Test {
protected:
    void SetUp() override { write_file_bytes(dir_ / "game.fdi", make_demo_image()); }
    scratch_dir dir_;
};

// A file size limit (SIGXFSZ ignored, so that writes fail with EFBIG) stops the first file.
TEST_F(AtomicOutput, FileSizeLimitLeavesTheOldFileOrNone) {
    struct limit_case {
        std::string what;
        std::vector<std::string> arguments;
        std::string failing;         // the output the limit stops, the first the run writes
        std::string lines;           // printed for it
        bool exists;                 // an old file stands under its name
        std::string answer;          // to the overwrite question, or "" with --overwrite
        bool signal_ignored = true;  // false: SIGXFSZ at its default disposition
    };
    const std::string png = replace_all(first, ".bmp", ".png");
    const std::vector<limit_case> cases = {
        {"new map", {"--map", "0"}, first, bmp_write_failed(first), false, ""},
        // The program ignores the signal itself: the write fails with its line, no signal ends
        // the run.
        {"new map, SIGXFSZ at its default disposition",
         {"--map", "0"},
         first,
         bmp_write_failed(first),
         false,
         "",
         false},
        {"map over an old file, --overwrite",
         {"--map", "0", "--overwrite"},
         first,
         bmp_write_failed(first),
         true,
         ""},
        {"map over an old file, answered yes",
         {"--map", "0"},
         first,
         bmp_write_failed(first),
         true,
         "y\n"},
        {"PNG map over an old file",
         {"--map", "0", "--png", "--overwrite"},
         png,
         "error: write_png() - can't write PNG data: file write failed\nerror: write PNG '" + png +
             "'\nerror: write PNG file '" + png + "'\n",
         true,
         ""},
        {"sheet over an old file",
         {"--export-sheets", "--no-maps", "--overwrite"},
         "u2.shapes.bmp",
         "error: write_bitmap() - can't write bitmap data\nerror: write bitmap 'u2.shapes.bmp'\n"
         "error: write bitmap file 'u2.shapes.bmp'\n",
         true,
         ""},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file_bytes(dir / "game.fdi", make_demo_image());
        if (c.exists)
            write_file_bytes(dir / c.failing, old_bytes);
        std::vector<std::string> arguments = {"-d", "game.fdi"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // 8 blocks: 4 KiB in dash's 512-byte blocks, 8 KiB in bash's.
        const command_result result =
            run_command(std::string(c.signal_ignored ? "trap '' XFSZ; " : "") +
                            "ulimit -f 8; exec " + program(arguments),
                        dir.path(), c.answer);
        EXPECT_EQ(result.output, (c.answer.empty() ? "" : question(c.failing)) + c.lines);
        EXPECT_EQ(result.status, 1);
        if (c.exists)
            EXPECT_EQ(read_file_bytes(dir / c.failing), old_bytes);
        else
            EXPECT_FALSE(fs::exists(dir / c.failing));
        EXPECT_EQ(temp_names(dir.path()), std::vector<std::string>{});
    }
}

// The second map does not fit a 3 MiB tmpfs; the first does and is complete.
TEST_F(AtomicOutput, FullFileSystemLeavesTheOldFileOrNone) {
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "over an old file" : "new file");
        scratch_dir dir;
        write_file_bytes(dir / "game.fdi", make_demo_image());
        small_tmpfs small(dir / "small", "size=3m");
        if (!small.mounted())
            GTEST_SKIP() << "mounting a tmpfs is not allowed here";
        if (exists)
            write_file_bytes(dir / "small" / second, old_bytes);
        const command_result result = run_vornakest(
            {"-d", "game.fdi", "--map", "0", "--map", "1", "--output-dir", "small", "--overwrite"},
            dir.path());
        EXPECT_EQ(result.output, bmp_write_failed("small/" + second));
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(complete_map(dir / "small" / first));
        if (exists)
            EXPECT_EQ(read_file_bytes(dir / "small" / second), old_bytes);
        else
            EXPECT_FALSE(fs::exists(dir / "small" / second));
        EXPECT_EQ(temp_names(dir / "small"), std::vector<std::string>{});
    }
}

// Permissions do not stop root, so root gets a tmpfs made read-only instead of a locked folder.
TEST_F(AtomicOutput, ReadOnlyFolderFailsAtTheOpen) {
    const fs::path folder = dir_ / "locked";
    small_tmpfs tmpfs(folder, "size=1m");
    if (geteuid() == 0 && !tmpfs.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    write_file_bytes(folder / second, old_bytes);
    if (geteuid() == 0)
        ASSERT_TRUE(tmpfs.make_read_only());
    else
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // The first map is new, the second exists.
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        const std::string row = name == first ? "0" : "1";
        const command_result result = run_vornakest(
            {"-d", "game.fdi", "--map", row, "--output-dir", "locked", "--overwrite"}, dir_.path());
        EXPECT_EQ(result.output, open_failed("locked/" + name));
        EXPECT_EQ(result.status, 1);
    }
    EXPECT_FALSE(fs::exists(folder / first));
    EXPECT_EQ(read_file_bytes(folder / second), old_bytes);
    EXPECT_EQ(temp_names(folder), std::vector<std::string>{});
    if (geteuid() != 0)
        fs::permissions(folder, fs::perms::owner_all);
}

// A name that is a symbolic link stays one; the file it leads to is replaced (or made).
TEST_F(AtomicOutput, SymbolicLinksLeadToTheFileReplaced) {
    struct link_case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        std::string file;  // where the picture must land, relative to the scratch folder
        bool exists;       // an old file stands there
    };
    const std::string absolute = (dir_ / "art" / "real.bmp").string();
    const std::string long_name = std::string(246, 'n') + ".bmp";
    // 80 characters of three bytes, then five: the cut falls inside the last character.
    std::string japanese_name;
    for (int i = 0; i < 80; ++i) japanese_name += "\u5730";
    japanese_name += "x.bmp";
    const std::vector<link_case> cases = {
        {"relative", {{first, "art/real.bmp"}}, "art/real.bmp", true},
        {"absolute", {{first, absolute}}, "art/real.bmp", true},
        {"chain", {{first, "art/hop.bmp"}, {"art/hop.bmp", "real.bmp"}}, "art/real.bmp", true},
        {"dangling", {{first, "art/new.bmp"}}, "art/new.bmp", false},
        // A name near the system's limit of 255 bytes: the temporary name is no longer.
        {"to a 250-character name", {{first, "art/" + long_name}}, "art/" + long_name, true},
        {"to a 245-byte Japanese name",
         {{first, "art/" + japanese_name}},
         "art/" + japanese_name,
         true},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "art");
        fs::remove(dir_ / first);
        fs::create_directory(dir_ / "art");
        if (c.exists)
            write_file_bytes(dir_ / c.file, old_bytes);
        for (const auto& [name, target] : c.links) fs::create_symlink(target, dir_ / name);
        const command_result result =
            run_vornakest({"-d", "game.fdi", "--map", "0", "--overwrite"}, dir_.path());
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 0);
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
            EXPECT_EQ(fs::read_symlink(dir_ / name), target) << name;
        }
        EXPECT_TRUE(complete_map(dir_ / c.file));
        EXPECT_EQ(temp_names(dir_.path()), std::vector<std::string>{});
        EXPECT_EQ(temp_names(dir_ / "art"), std::vector<std::string>{});
    }
}

// A FIFO is opened and written as it is: the reader gets the whole picture.
TEST_F(AtomicOutput, FifoIsWrittenThrough) {
    ASSERT_EQ(mkfifo((dir_ / first).c_str(), 0600), 0);
    const command_result result =
        run_command("cat " + shell_quote(first) + " >copy.bmp & " +
                        program({"-d", "game.fdi", "--map", "0", "--overwrite"}) +
                        "; status=$?; wait; " + "exit $status",
                    dir_.path());
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(complete_map(dir_ / "copy.bmp"));
    EXPECT_TRUE(fs::is_fifo(dir_ / first));
}

// A FIFO whose reader goes away after 1000 bytes: the write fails with its lines and the run
// ends with 1 (SIGPIPE, at its default disposition here, is ignored by the program).
TEST_F(AtomicOutput, FifoWhoseReaderQuitsFailsTheWrite) {
    ASSERT_EQ(mkfifo((dir_ / first).c_str(), 0600), 0);
    const command_result result =
        run_command("head -c 1000 " + shell_quote(first) + " >/dev/null & " +
                        program({"-d", "game.fdi", "--map", "0", "--map", "1", "--overwrite"}) +
                        "; status=$?; wait; exit $status",
                    dir_.path());
    EXPECT_EQ(result.output, bmp_write_failed(first));
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(dir_ / second));
}

// A new file gets what fopen would give it (0666 less the umask); a replaced one keeps its mode.
TEST_F(AtomicOutput, PermissionsOfNewAndReplacedFiles) {
    struct mode_case {
        const char* umask;
        int old_mode;  // of the file replaced, or -1 for none
        int mode;      // of the file written
    };
    const mode_case cases[] = {
        {"022", -1, 0644},   {"077", -1, 0600},   {"002", -1, 0664},
        {"022", 0600, 0600}, {"077", 0664, 0664},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(std::string("umask ") + c.umask + ", old mode " + std::to_string(c.old_mode));
        fs::remove(dir_ / first);
        if (c.old_mode >= 0) {
            write_file_bytes(dir_ / first, old_bytes);
            ASSERT_EQ(chmod((dir_ / first).c_str(), static_cast<mode_t>(c.old_mode)), 0);
        }
        const command_result result =
            run_command(std::string("umask ") + c.umask + "; exec " +
                            program({"-d", "game.fdi", "--map", "0", "--overwrite"}),
                        dir_.path());
        EXPECT_EQ(result.status, 0) << result.output;
        struct stat status;
        ASSERT_EQ(stat((dir_ / first).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(c.mode));
        EXPECT_TRUE(complete_map(dir_ / first));
    }
}

// Run as root, a replaced file keeps its owner and group (and mode); a new file is root's.
TEST_F(AtomicOutput, ReplacedFileKeepsItsOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const uid_t other_user = 65534;  // nobody
    const gid_t other_group = 65534;
    write_file_bytes(dir_ / first, old_bytes);
    ASSERT_EQ(chown((dir_ / first).c_str(), other_user, other_group), 0);
    ASSERT_EQ(chmod((dir_ / first).c_str(), 0640), 0);
    const command_result result =
        run_vornakest({"-d", "game.fdi", "--map", "0", "--map", "1", "--overwrite"}, dir_.path());
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.status, 0);
    struct stat replaced;
    ASSERT_EQ(stat((dir_ / first).c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, other_user);
    EXPECT_EQ(replaced.st_gid, other_group);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    EXPECT_TRUE(complete_map(dir_ / first));
    struct stat made;
    ASSERT_EQ(stat((dir_ / second).c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 0u);
}

// What an output name stands for: the regular file to replace or make, or nothing (write
// through) for anything else.
TEST_F(AtomicOutput, ReplaceableFileFollowsLinksToRegularFiles) {
    write_file_bytes(dir_ / "file", old_bytes);
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("file", dir_ / "to_file");
    fs::create_symlink("to_file", dir_ / "to_link");
    fs::create_symlink("folder/none", dir_ / "dangling");
    fs::create_symlink("folder", dir_ / "to_folder");
    fs::create_symlink("loop_b", dir_ / "loop_a");
    fs::create_symlink("loop_a", dir_ / "loop_b");
    const std::string base = dir_.path().string() + "/";
    struct kind_case {
        std::string name;
        const char* stands_for;  // relative to the scratch folder, or null for "write through"
    };
    const kind_case cases[] = {
        {"file", "file"},       {"to_file", "file"},
        {"to_link", "file"},    {"dangling", "folder/none"},
        {"missing", "missing"}, {"folder/new", "folder/new"},
        {"folder", nullptr},    {"to_folder", nullptr},
        {"fifo", nullptr},      {"loop_a", nullptr},
        {"missing/", nullptr},  {"file/x", nullptr},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        const malloc_ptr<char> result(platform_replaceable_file((base + c.name).c_str()));
        if (c.stands_for == nullptr)
            EXPECT_EQ(result, nullptr);
        else
            EXPECT_STREQ(result.get(), (base + c.stands_for).c_str());
    }
    EXPECT_EQ(malloc_ptr<char>(platform_replaceable_file("")), nullptr);
    EXPECT_EQ(malloc_ptr<char>(platform_replaceable_file("/dev/null")), nullptr);
}

// Killed at some moment of a run: every name holds its old file or a complete new one.
class KilledRun : public AtomicOutput {
protected:
    // Starts the program writing all maps into the folder (made here) with --overwrite, old
    // files under the odd rows' names; kills it once ready() holds and `delay` more
    // milliseconds have passed. `prefix` is a command that runs the program, or empty.
    void run_and_kill(const std::string& folder, const std::function<bool()>& ready, int delay,
                      const std::vector<std::string>& prefix = {}) {
        out_ = dir_ / folder;
        fs::create_directories(out_);
        for (int row = 1; row < map_count; row += 2)
            write_file_bytes(out_ / map_catalogue[row].file_name, old_bytes);
        std::vector<std::string> arguments = prefix;
        for (const char* argument :
             {VORNAKEST_EXE, "-d", "game.fdi", "--overwrite", "--output-dir", folder.c_str()})
            arguments.push_back(argument);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (chdir(dir_.path().c_str()) != 0 || null < 0 || dup2(null, 0) < 0 ||
                dup2(null, 1) < 0 || dup2(null, 2) < 0)
                _exit(127);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool seen = false;
        while (!(seen = ready()) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        int status = 0;
        const bool still_running = waitpid(child, &status, WNOHANG) == 0;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        EXPECT_TRUE(seen) << "the moment to kill never came";
        EXPECT_TRUE(still_running) << "the run ended before it could be killed";
    }

    int complete_maps() const {
        int count = 0;
        for (int row = 0; row < map_count; ++row) {
            std::error_code error;
            count += fs::file_size(out_ / map_catalogue[row].file_name, error) == map_file_bytes;
        }
        return count;
    }

    // Every map name holds the old file, a complete map or (for an even row) nothing; any
    // other name in the folder is a temporary one of a map. Returns the temporary names.
    std::vector<std::string> check_folder() const {
        for (int row = 0; row < map_count; ++row) {
            const fs::path path = out_ / map_catalogue[row].file_name;
            SCOPED_TRACE(path.string());
            if (!fs::exists(path))
                EXPECT_EQ(row % 2, 0) << "an old file is gone";
            else if (fs::file_size(path) != map_file_bytes)
                EXPECT_EQ(read_file_bytes(path), old_bytes);
            else
                EXPECT_TRUE(complete_map(path));
        }
        std::vector<std::string> temps;
        for (const auto& item : fs::directory_iterator(out_)) {
            const std::string name = item.path().filename().string();
            bool known = false;
            for (int row = 0; row < map_count; ++row) {
                const std::string map = map_catalogue[row].file_name;
                known = known || name == map || temp_name_of(name, map);
            }
            EXPECT_TRUE(known) << name;
            if (name.find(platform_temp_mark) != std::string::npos)
                temps.push_back(name);
        }
        return temps;
    }

    fs::path out_;
};

TEST_F(KilledRun, EveryNameHoldsTheOldFileOrACompleteOne) {
    const bool unnamed = unnamed_files_work(dir_.path());
    struct kill_case {
        int maps;   // complete before the kill
        int delay;  // milliseconds after that
    };
    for (const kill_case& c :
         {kill_case{0, 20}, kill_case{1, 0}, kill_case{2, 3}, kill_case{3, 10}}) {
        SCOPED_TRACE("after " + std::to_string(c.maps) + " maps and " + std::to_string(c.delay) +
                     " ms");
        const std::string folder = "out" + std::to_string(c.maps);
        run_and_kill(
            folder, [&] { return complete_maps() >= c.maps; }, c.delay);
        const std::vector<std::string> temps = check_folder();
        // Files without a name vanish with the process that made them; one is named only for
        // the instant in which it replaces an old file, so a kill in that instant leaves that
        // one complete file under a temporary name beside the old one.
        if (unnamed) {
            EXPECT_LE(temps.size(), 1u);
            for (const std::string& temp : temps) {
                SCOPED_TRACE(temp);
                int row = 0;
                while (row < map_count && !temp_name_of(temp, map_catalogue[row].file_name)) ++row;
                ASSERT_LT(row, map_count);
                EXPECT_EQ(row % 2, 1) << "a new file was named before it had an old one to replace";
                EXPECT_TRUE(complete_map(out_ / temp));
                EXPECT_EQ(read_file_bytes(out_ / map_catalogue[row].file_name), old_bytes);
            }
        }
    }
}

// Without /proc (a private mount namespace with it unmounted) a file without a name could not
// be named, so the files get temporary names: a kill may leave one, under the documented
// pattern, and a failed write removes its own.
TEST_F(KilledRun, WithoutProcTheTemporaryFilesHaveNames) {
#ifdef VORNAKEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs /proc";
#endif
    if (!have_program("unshare") ||
        run_command("unshare -m sh -c 'umount -l /proc'", dir_.path()).status != 0)
        GTEST_SKIP() << "no private mount namespace here";
    const std::vector<std::string> no_proc = {
        "unshare", "-m", "sh", "-c", "umount -l /proc && exec \"$@\"", "sh"};
    // Killed while a temporary name is to be seen: it may stay behind, the only one.
    run_and_kill(
        "named", [&] { return !temp_names(out_).empty(); }, 0, no_proc);
    EXPECT_LE(check_folder().size(), 1u);

    // A size limit: the named file of the failed write is removed, the old file stays.
    write_file_bytes(dir_ / first, old_bytes);
    const command_result result = run_command(
        "trap '' XFSZ; ulimit -f 8; exec unshare -m sh -c 'umount -l /proc && exec \"$@\"' sh " +
            program({"-d", "game.fdi", "--map", "0", "--overwrite"}),
        dir_.path());
    EXPECT_EQ(result.output, bmp_write_failed(first));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file_bytes(dir_ / first), old_bytes);
    EXPECT_EQ(temp_names(dir_.path()), std::vector<std::string>{});

    // And a complete run replaces the old file through its temporary name.
    const command_result whole =
        run_command("exec unshare -m sh -c 'umount -l /proc && exec \"$@\"' sh " +
                        program({"-d", "game.fdi", "--map", "0", "--overwrite"}),
                    dir_.path());
    EXPECT_EQ(whole.output, "");
    EXPECT_EQ(whole.status, 0);
    EXPECT_TRUE(complete_map(dir_ / first));
    EXPECT_EQ(temp_names(dir_.path()), std::vector<std::string>{});
}

}  // namespace
