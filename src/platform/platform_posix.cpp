// The platform calls on POSIX systems.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

bool platform_path_exists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

bool platform_is_regular_file(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool platform_is_directory(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

static int fold_ascii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int platform_strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int ca = fold_ascii(static_cast<unsigned char>(a[i]));
        const int cb = fold_ascii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

char* platform_strdup(const char* text) {
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

bool platform_is_path_separator(char c) {
    return c == '/';
}

// rename() replaces an existing target atomically on POSIX systems.
int platform_replace_file(const char* from, const char* to) {
    if (std::rename(from, to) != 0) {
        std::printf("error: replace '%s' with '%s' - %s\n", to, from, std::strerror(errno));
        return -1;
    }
    return 0;
}

bool platform_is_terminal(FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

uint8_t* platform_map_file_copy(FILE* file, size_t size) {
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fileno(file), 0);
    return bytes == MAP_FAILED ? nullptr : static_cast<uint8_t*>(bytes);
}

void platform_unmap_file_copy(uint8_t* bytes, size_t size) {
    munmap(bytes, size);
}
