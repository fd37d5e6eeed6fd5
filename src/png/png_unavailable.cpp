// The PNG calls of a build without libpng: each says so in one line and fails.
#include <cstdio>

#include "png/png_file.h"

int require_png_support() {
    std::puts("error: this build has no PNG support");
    return -1;
}

int write_png(FILE*, const bitmap_header*, const palette_entry*, const uint8_t*) {
    require_png_support();
    return png_failed;
}

int read_png(FILE*, bitmap_header*, palette_entry**, uint8_t**, uint8_t**) {
    require_png_support();
    return png_failed;
}

int write_png_rgba(FILE*, const bitmap_header*, const palette_entry*, const uint8_t*,
                   const uint8_t*) {
    require_png_support();
    return png_failed;
}
