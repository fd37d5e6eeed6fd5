// Tiled's files are written as the pictures are: under a temporary name first, so that a write
// that fails leaves the old file and nothing else, and a symbolic link stays a link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"
#include "tiled/tiled_files.h"
#include "tiled_fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};

// A file size limit on this process for the length of a scope, with SIGXFSZ ignored so that
// writes beyond it fail with EFBIG. The captured standard output fits under it.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        const rlimit limit{bytes, old_limit_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool set() const { return set_; }

private:
    rlimit old_limit_;
    void (*old_handler_)(int);
    bool set_;
};

bool no_temp_names(const fs::path& folder) {
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().filename().string().find(platform_temp_mark) != std::string::npos)
            return false;
    }
    return true;
}

struct tiled_case {
    const char* name;
    std::function<int(const char* path)> write;
};

const tiled_tileset tileset{"tiles", 16, 16, "u2.tiles.png"};

std::vector<tiled_case> tiled_cases(sample_tiled_map* sample) {
    make_sample_tiled_map(sample, 16, 16, true);
    return {
        {"map.tmx",
         [sample](const char* path) { return write_tiled_map(path, &sample->map, true); }},
        {"set.tsx", [](const char* path) { return write_tiled_tileset(path, &tileset, true); }},
    };
}

TEST(TiledAtomicOutput, FailedWriteLeavesTheOldFile) {
    sample_tiled_map sample;
    for (const tiled_case& c : tiled_cases(&sample)) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        const std::string path = (dir / c.name).string();
        write_file_bytes(path, old_bytes);
        int result = 0;
        std::string output;
        {
            file_size_limit limit(128);  // a tileset file takes about 200 bytes, a map 40 KB
            ASSERT_TRUE(limit.set());
            output = capture_stdout([&] { result = c.write(path.c_str()); });
        }
        EXPECT_EQ(output, "error: write '" + path + "'\n");
        EXPECT_EQ(result, -1);
        EXPECT_EQ(read_file_bytes(path), old_bytes);
        EXPECT_TRUE(no_temp_names(dir.path()));
    }
}

TEST(TiledAtomicOutput, SymbolicLinkStaysALink) {
    sample_tiled_map sample;
    for (const tiled_case& c : tiled_cases(&sample)) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        fs::create_directory(dir / "real");
        write_file_bytes(dir / "real" / c.name, old_bytes);
        fs::create_symlink(fs::path("real") / c.name, dir / c.name);
        const std::string path = (dir / c.name).string();
        int result = -1;
        EXPECT_EQ(capture_stdout([&] { result = c.write(path.c_str()); }), "");
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(fs::is_symlink(path));
        const std::vector<uint8_t> written = read_file_bytes(dir / "real" / c.name);
        EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "<?xml");
        EXPECT_TRUE(no_temp_names(dir.path()));
        EXPECT_TRUE(no_temp_names(dir / "real"));
    }
}

}  // namespace
