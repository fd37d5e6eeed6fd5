#include "output/output_file.h"

#include <cstdio>
#include <utility>

#include "platform/malloc_ptr.h"
#include "platform/platform.h"
#include "platform/scoped_file.h"
#include "platform/shown_text.h"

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
    std::printf("'%s' already exists\n", shown_text(path));
    return ask_yes_no("overwrite ?");
}

// A name that stands for a regular file, or for none yet, is written under a temporary name
// beside the file and moved over it only when complete, so that it always holds either what
// was there before or the whole new file; any other (a device, a FIFO) is written directly.
int write_output_file(const char* path, bool overwrite, const char* kind, output_body body,
                      const void* job) {
    if (!confirm_output_overwrite(path, overwrite))
        return -1;
    // Declared before the file, so that it outlives the stream: bands smaller than it (a 4-bit
    // band of 32 KiB) reach the file two or more at a time.
    char stream_buffer[64 * 1024];
    const malloc_ptr<char> final_path(platform_replaceable_file(path));
    platform_temp_file temp{nullptr, nullptr, -1};
    FILE* opened = nullptr;
    if (final_path == nullptr)
        opened = platform_fopen(path, "wb");
    else if (platform_create_temp_file(final_path.get(), &temp) == 0)
        opened = std::exchange(temp.file, nullptr);  // closed here, before the commit
    scoped_file file(opened);
    if (file.get() == nullptr) {
        std::printf("error: open '%s'\n", shown_text(path));
        return -1;
    }
    std::setvbuf(file.get(), stream_buffer, _IOFBF, sizeof stream_buffer);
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
            std::printf("error: write %s '%s'\n", kind, shown_text(path));
        else
            std::printf("error: write '%s'\n", shown_text(path));
        return -1;
    }
    return 0;
}

namespace {

int write_bytes_body(FILE* file, const void* job) {
    const auto* bytes = static_cast<const output_bytes*>(job);
    if (std::fwrite(bytes->data, 1, bytes->size, file) == bytes->size)
        return 0;
    if (bytes->failed_line != nullptr)
        std::puts(bytes->failed_line);
    return -1;
}

}  // namespace

int write_output_bytes(const char* path, bool overwrite, const char* kind,
                       const output_bytes* bytes) {
    return write_output_file(path, overwrite, kind, write_bytes_body, bytes);
}
