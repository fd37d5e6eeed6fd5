// Writes the built-in demo disk image: synthetic tile art and maps for all the game's map
// files, so that the renderer can be tried without the game.
#include <cstdio>
#include <vector>

#include "demo_content.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::puts("usage: make_demo_disk OUTPUT-PATH");
        std::puts("error: give exactly one output path");
        return 1;
    }
    const char* path = argv[1];
    const std::vector<uint8_t> image = make_demo_image();
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::printf("error: can't create '%s'\n", path);
        return 1;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (std::fclose(file) != 0 || !written) {
        std::printf("error: can't write '%s'\n", path);
        return 1;
    }
    std::printf("wrote demo disk image '%s' (%zu bytes)\n", path, image.size());
    return 0;
}
