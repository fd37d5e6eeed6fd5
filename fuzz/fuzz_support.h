// Shared pieces of the fuzz targets: how an input becomes a disk image, and a quiet stdout.
#pragma once

#include <cstddef>
#include <cstdint>

// The container header length every target uses, as the program does.
constexpr uint32_t fuzz_header_offset = 4096;

// A disk image made from a fuzz input. The bytes stay valid until the next call.
struct fuzz_image {
    const uint8_t* bytes;
    size_t size;
};

// An input that already has one of the accepted image sizes is taken as it is. Any other
// input is a layout byte (0, 1, 2: the 1232-, 1440- and 1280-sector layout; 3: the rest
// of the input as it is, so that odd sizes are tried too) followed by the disk's sectors
// from sector 0 on; the image is zero-padded (or cut) to the layout's size behind a
// zero container header. Keeping the sectors short lets the fuzzer spend its mutations on
// the FAT, the root directory and the first files instead of on megabytes of zeros.
fuzz_image make_fuzz_image(const uint8_t* data, size_t size);

// The inverse for seed making: the sectors of a whole image (header_offset 4096) behind a
// layout byte, trailing zeros dropped. The layout byte is chosen from the image's size.
// Returns the number of bytes written to out (at most image_size + 1).
size_t compact_fuzz_image(const uint8_t* image, size_t image_size, uint8_t* out);

// Sends the program's standard output to /dev/null (unless FUZZ_SHOW_OUTPUT is set), so
// that fuzzing is not bound by console output.
void silence_stdout();

// Aborts with the message on standard error: a property of the code under test failed.
[[noreturn]] void fuzz_fail(const char* what);
