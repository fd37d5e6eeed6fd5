// Recognising a PNG file by its first bytes, which needs no libpng: a build without it still
// tells a PNG picture from a BMP one.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "png/png_file.h"

bool is_png_signature(const uint8_t* bytes, size_t length) {
    static constexpr uint8_t signature[png_signature_length] = {137,  'P',  'N', 'G',
                                                                '\r', '\n', 26,  '\n'};
    return length >= png_signature_length && std::memcmp(bytes, signature, sizeof signature) == 0;
}

bool stream_is_png(FILE* stream) {
    const long here = std::ftell(stream);
    if (here < 0)
        return false;
    uint8_t bytes[png_signature_length];
    const size_t length = std::fread(bytes, 1, sizeof bytes, stream);
    return std::fseek(stream, here, SEEK_SET) == 0 && is_png_signature(bytes, length);
}

bool file_is_png(const char* path) {
    // Only a regular file is opened: a named pipe nobody writes to would block the open.
    if (!platform_is_regular_file(path))
        return false;
    FILE* file = platform_fopen(path, "rb");
    if (file == nullptr)
        return false;
    const bool png = stream_is_png(file);
    std::fclose(file);
    return png;
}
