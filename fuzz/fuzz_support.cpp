#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Disk bytes behind the container header, by layout byte.
constexpr size_t layout_disk_bytes[3] = {0x134000, 0xB4000, 0xA0000};

}  // namespace

fuzz_image make_fuzz_image(const uint8_t* data, size_t size) {
    for (size_t disk_bytes : layout_disk_bytes) {
        if (size == fuzz_header_offset + disk_bytes)
            return {data, size};
    }
    if (size == 0)
        return {data, 0};
    const unsigned layout = data[0] % 4;
    if (layout == 3)
        return {data + 1, size - 1};

    // One buffer for all inputs; only what the previous input filled is cleared again.
    static std::vector<uint8_t> image(fuzz_header_offset + layout_disk_bytes[0]);
    static size_t dirty = 0;
    std::memset(image.data() + fuzz_header_offset, 0, dirty);
    const size_t disk_bytes = layout_disk_bytes[layout];
    const size_t sectors = size - 1 < disk_bytes ? size - 1 : disk_bytes;
    std::memcpy(image.data() + fuzz_header_offset, data + 1, sectors);
    dirty = sectors;
    return {image.data(), fuzz_header_offset + disk_bytes};
}

size_t compact_fuzz_image(const uint8_t* image, size_t image_size, uint8_t* out) {
    uint8_t layout = 3;
    for (uint8_t i = 0; i < 3; ++i) {
        if (image_size == fuzz_header_offset + layout_disk_bytes[i])
            layout = i;
    }
    out[0] = layout;
    if (layout == 3) {
        std::memcpy(out + 1, image, image_size);
        return image_size + 1;
    }
    size_t end = image_size;
    while (end > fuzz_header_offset && image[end - 1] == 0) --end;
    std::memcpy(out + 1, image + fuzz_header_offset, end - fuzz_header_offset);
    return end - fuzz_header_offset + 1;
}

void silence_stdout() {
    if (std::getenv("FUZZ_SHOW_OUTPUT") != nullptr)
        return;
    std::fflush(stdout);
    const int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0) {
        dup2(null_device, STDOUT_FILENO);
        close(null_device);
    }
}

void fuzz_fail(const char* what) {
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}
