#include "maps/map_output.h"

#include <cstdint>
#include <cstdio>

#include "bitmap/bitmap_file.h"
#include "platform/platform.h"
#include "platform/scoped_file.h"
#include "png/png_file.h"

bool ask_yes_no(const char* prompt) {
    std::printf("%s (Y or N): ", prompt);
    std::fflush(stdout);
    for (;;) {
        const int c = std::getchar();
        if (c == 'y' || c == 'Y')
            return true;
        if (c == 'n' || c == 'N')
            return false;
        if (c == EOF) {
            // No answer will ever come: take it as no, and end the question's open line.
            std::putchar('\n');
            return false;
        }
    }
}

bool confirm_output_overwrite(const char* path, bool overwrite) {
    if (overwrite || !platform_path_exists(path))
        return true;
    std::printf("'%s' already exists\n", path);
    return ask_yes_no("overwrite ?");
}

int write_output_file(const char* path, bool overwrite, const char* kind, output_body body,
                      const void* job) {
    if (!confirm_output_overwrite(path, overwrite))
        return -1;
    scoped_file file(std::fopen(path, "wb"));
    if (file.get() == nullptr) {
        std::printf("error: open '%s'\n", path);
        return -1;
    }
    bool written = body(file.get(), job) >= 0;
    written = written && std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
    written = file.close() && written;
    if (!written) {
        std::printf("error: write %s '%s'\n", kind, path);
        return -1;
    }
    return 0;
}

namespace {

struct picture_job {
    const bitmap_header* header;
    const image_buffer* image;
};

int write_bmp_body(FILE* file, const void* job) {
    const auto* picture = static_cast<const picture_job*>(job);
    return write_bitmap(file, picture->header, picture->image->palette, picture->image->pixels);
}

int write_png_body(FILE* file, const void* job) {
    const auto* picture = static_cast<const picture_job*>(job);
    return write_png(file, picture->header, picture->image->palette, picture->image->pixels);
}

}  // namespace

int write_map_picture(const char* path, const image_buffer* image, bool overwrite,
                      picture_format format) {
    bitmap_header header;
    const bool bit_count_fits = image->bit_count >= 0 && image->bit_count <= UINT16_MAX;
    if (!bit_count_fits || make_bitmap_header(&header, image->width, image->height,
                                              static_cast<uint16_t>(image->bit_count)) < 0) {
        std::puts("error: create bitmap header");
        return -1;
    }
    const picture_job job{&header, image};
    if (format == picture_format::png)
        return write_output_file(path, overwrite, "PNG", write_png_body, &job);
    return write_output_file(path, overwrite, "bitmap", write_bmp_body, &job);
}
