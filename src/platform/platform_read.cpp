// Reading a file's bytes, the same on every system.
#include <cstdio>

#include "platform/platform.h"

void (*platform_read_hook)(FILE* file) = nullptr;

bool platform_read_all(FILE* file, void* bytes, size_t size) {
    if (platform_read_hook != nullptr)
        platform_read_hook(file);
    return size > 0 && std::fread(bytes, size, 1, file) == 1;
}
