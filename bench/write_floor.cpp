// The floor of the whole-run benchmark: the least any program could spend to put the 31 map
// files on disk. In the current folder it takes each map file the program wrote, holds its
// bytes in memory, then replaces the file (which is thus already present) with one open,
// one write and one close, and prints the seconds spent on the replacing alone.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "maps/map_catalogue.h"

namespace {

bool read_whole(const char* path, std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bytes.clear();
    uint8_t chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool write_whole(const char* path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {  // one call; the loop only covers a short write
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == bytes.size();
}

}  // namespace

int main() {
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::duration spent{};
    for (const map_entry& entry : map_catalogue) {
        if (!read_whole(entry.file_name, bytes)) {
            std::printf("error: can't read '%s'\n", entry.file_name);
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!write_whole(entry.file_name, bytes)) {
            std::printf("error: can't write '%s'\n", entry.file_name);
            return 1;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    std::printf("%.6f\n", std::chrono::duration<double>(spent).count());
    return 0;
}
