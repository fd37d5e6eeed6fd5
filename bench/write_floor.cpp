// The floor of the whole-run benchmark: the least any program could spend to put the 31 map
// files on disk. In the current folder it reads the 31 map files the program wrote into
// memory, then replaces each of them (so each is already present) with one open, one write
// and one close, in catalogue order, and prints the seconds spent on the replacing alone.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "maps/map_catalogue.h"
#include "platform/scoped_file.h"

namespace {

bool read_whole(const char* path, std::vector<uint8_t>& bytes) {
    const scoped_file file(std::fopen(path, "rb"));
    if (file.get() == nullptr)
        return false;
    bytes.clear();
    uint8_t chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return std::ferror(file.get()) == 0;
}

bool write_whole(const char* path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {  // one call; the loop only covers a short write
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == bytes.size();
}

}  // namespace

int main() {
    std::vector<std::vector<uint8_t>> files(map_count);
    for (int i = 0; i < map_count; ++i) {
        if (!read_whole(map_catalogue[i].file_name, files[i])) {
            std::printf("error: can't read '%s'\n", map_catalogue[i].file_name);
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < map_count; ++i) {
        if (!write_whole(map_catalogue[i].file_name, files[i])) {
            std::printf("error: can't write '%s'\n", map_catalogue[i].file_name);
            return 1;
        }
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", spent.count());
    return 0;
}
