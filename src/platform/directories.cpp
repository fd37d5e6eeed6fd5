// Making a folder with its missing parents, on both systems: the walk over the path is the
// same, only the making of one folder differs.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/malloc_ptr.h"
#include "platform/platform.h"
#include "platform/shown_text.h"

namespace {

// The end of the folder name before `end` in path: where the separators in front of the
// last name begin, or 0 when that name is the first.
size_t end_of_parent(const char* path, size_t end) {
    while (end > 0 && !platform_is_path_separator(path[end - 1])) --end;
    while (end > 0 && platform_is_path_separator(path[end - 1])) --end;
    return end;
}

}  // namespace

int platform_create_directories(const char* path) {
    size_t length = std::strlen(path);
    while (length > 1 && platform_is_path_separator(path[length - 1])) --length;
    malloc_ptr<char> prefix(platform_strdup(path));
    if (prefix == nullptr) {
        std::puts("error: memory exhausted!");
        return -1;
    }
    // Back from the whole path to the longest part that is a folder already (none: the path
    // is relative to the current folder, or starts at a root that is there). A drive ("C:")
    // or a share ("\\server\share") is found as a folder like any other.
    size_t end = length;
    while (end > 0) {
        prefix.get()[end] = '\0';
        const bool there = platform_is_directory(prefix.get());
        prefix.get()[end] = path[end];
        if (there)
            break;
        end = end_of_parent(path, end);
    }
    // Forward again, one folder at a time.
    while (end < length) {
        while (end < length && platform_is_path_separator(path[end])) ++end;
        while (end < length && !platform_is_path_separator(path[end])) ++end;
        prefix.get()[end] = '\0';
        if (platform_make_directory(prefix.get()) < 0) {
            const int error = errno;
            // One made meanwhile by someone else will do as well; a file of that name not.
            if (error != EEXIST || !platform_is_directory(prefix.get())) {
                std::printf("error: create folder '%s' - %s\n", shown_text(prefix.get()),
                            std::strerror(error == EEXIST ? ENOTDIR : error));
                return -1;
            }
        }
        prefix.get()[end] = path[end];
    }
    return 0;
}
