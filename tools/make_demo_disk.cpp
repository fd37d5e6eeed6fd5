// Writes the built-in demo disk image: synthetic tile art and maps for all the game's map
// files, so that the renderer can be tried without the game.
#include <cstdio>
#include <vector>

#include "demo_content.h"
#include "platform/platform.h"

namespace {

int make_demo_disk(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::puts("usage: make_demo_disk OUTPUT-PATH");
        std::puts("error: give exactly one output path");
        return 1;
    }
    const char* path = argv[1];
    const std::vector<uint8_t> image = make_demo_image();
    FILE* file = platform_fopen(path, "wb");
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

}  // namespace

// On Windows the path arrives as UTF-16 and is kept in UTF-8, as vornakest's are.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return platform_utf8_main(argc, argv, make_demo_disk);
}
#else
int main(int argc, char** argv) {
    return make_demo_disk(argc, argv);
}
#endif
