/*
 * Reports how many bytes a seekable stream still holds, putting its position back, and allocates
 * picture buffers that exist even at size 0.
 */
#include "bitmap/picture_input.h"

#include <cstdlib>

long long stream_bytes_remaining(FILE* stream) {
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < here)
        return -1;
    return static_cast<long long>(end) - here;
}

void* allocate_picture_buffer(uint64_t size) {
    if (size > SIZE_MAX)
        return nullptr;
    return std::malloc(size != 0 ? static_cast<size_t>(size) : 1);
}
