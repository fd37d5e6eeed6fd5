#include "maps/map_output.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "bitmap/bitmap_file.h"
#include "platform/malloc_ptr.h"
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

// A name that stands for a regular file, or for none yet, is written under a temporary name
// beside the file and moved over it only when complete, so that it always holds either what
// was there before or the whole new file; any other (a device, a FIFO) is written directly.
int write_output_file(const char* path, bool overwrite, const char* kind, output_body body,
                      const void* job) {
    if (!confirm_output_overwrite(path, overwrite))
        return -1;
    const malloc_ptr<char> final_path(platform_replaceable_file(path));
    platform_temp_file temp{nullptr, nullptr, -1};
    FILE* opened = nullptr;
    if (final_path == nullptr)
        opened = std::fopen(path, "wb");
    else if (platform_create_temp_file(final_path.get(), &temp) == 0)
        opened = std::exchange(temp.file, nullptr);  // closed here, before the commit
    scoped_file file(opened);
    if (file.get() == nullptr) {
        std::printf("error: open '%s'\n", path);
        return -1;
    }
    bool written = body(file.get(), job) >= 0;
    written = written && std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
    written = file.close() && written;
    if (final_path != nullptr) {
        if (written)
            written = platform_commit_temp_file(&temp, final_path.get()) == 0;
        else
            platform_discard_temp_file(&temp);
    }
    if (!written) {
        if (kind != nullptr)
            std::printf("error: write %s '%s'\n", kind, path);
        else
            std::printf("error: write '%s'\n", path);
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
