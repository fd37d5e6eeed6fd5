// The PNG calls of a build without libpng: each says so in one line and fails.
#include <cstdio>

#include "png/png_file.h"

int require_png_support() {
    std::puts("error: this build has no PNG support");
    return -1;
}

const char* png_library_versions() {
    return nullptr;
}

int write_png(FILE*, const bitmap_header*, const palette_entry*, const uint8_t*) {
    require_png_support();
    return png_failed;
}

int read_png(FILE*, bitmap_header*, palette_entry**, uint8_t**, uint8_t**, const picture_check*) {
    require_png_support();
    return png_failed;
}

int write_png_rgba(FILE*, const bitmap_header*, const palette_entry*, const uint8_t*,
                   const uint8_t*) {
    require_png_support();
    return png_failed;
}

// No writer is ever made: start_png fails first, so the row calls only see null.
bool png_size_fits(uint64_t, uint64_t) {
    return true;
}

int start_png(FILE*, const bitmap_header*, const palette_entry*, png_row_writer** writer_slot) {
    *writer_slot = nullptr;
    require_png_support();
    return png_failed;
}

int start_png_into(png_memory*, const bitmap_header*, const palette_entry*,
                   png_row_writer** writer_slot) {
    *writer_slot = nullptr;
    return png_failed;
}

int write_png_rows(png_row_writer*, const uint8_t*, ptrdiff_t, uint32_t, row_layout) {
    return png_failed;
}

int finish_png(png_row_writer*) {
    return png_failed;
}

void free_png_writer(png_row_writer*) {}
