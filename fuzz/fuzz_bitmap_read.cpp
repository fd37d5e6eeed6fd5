// Fuzz target: any byte string read as a BMP file. An accepted picture is reduced to a
// 1-bit mask against black and white (as a mask picture is), read a second time through
// the header-already-read path without a palette slot, and written and read back.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap_file.h"
#include "bitmap/convert.h"
#include "fuzz_support.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"

namespace {

constexpr palette_entry black_and_white[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// Buffers a read hands out, released on every path.
struct picture {
    bitmap_header header{};
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    ~picture() {
        std::free(palette);
        std::free(pixels);
    }
};

size_t pixel_bytes(const bitmap_header& header) {
    return size_t{header.width} * header.height * static_cast<size_t>((header.bit_count + 7) / 8);
}

void check_mask(const picture& read) {
    const long long pixels = static_cast<long long>(read.header.width) * read.header.height;
    if (read.header.width > INT_MAX || pixels > INT_MAX)
        return;
    uint8_t* mask = nullptr;
    const int result = convert_bit_count(
        static_cast<int>(read.header.width), static_cast<int>(read.header.height),
        read.header.bit_count, read.palette, read.pixels, 1, black_and_white, &mask);
    const malloc_ptr<uint8_t> mask_owner(mask);
    if (result != 0)
        fuzz_fail("an accepted picture could not be made a mask");
    for (long long i = 0; i < pixels; ++i) {
        if (mask[i] > 1)
            fuzz_fail("a mask pixel is neither 0 nor 1");
    }
}

// Reading again with the header already read and no palette slot skips the palette by a
// seek; the pixels must come out the same.
void check_second_read(FILE* stream, const picture& first) {
    std::rewind(stream);
    picture second;
    if (read_bitmap_header(stream, &second.header) < 0)
        fuzz_fail("the header no longer reads");
    if (read_bitmap(stream, &second.header, nullptr, &second.pixels, 1) != 0) {
        fuzz_fail("the second read failed");
    }
    if (std::memcmp(first.pixels, second.pixels, pixel_bytes(first.header)) != 0) {
        fuzz_fail("the second read gave other pixels");
    }
}

void check_write_and_read_back(const picture& read) {
    bitmap_header header{};
    if (make_bitmap_header(&header, read.header.width, read.header.height, read.header.bit_count) <
        0) {
        fuzz_fail("no header for an accepted picture");
    }
    char* written = nullptr;
    size_t written_size = 0;
    scoped_file out(open_memstream(&written, &written_size));
    if (out.get() == nullptr)
        return;
    const int write_result = write_bitmap(out.get(), &header, read.palette, read.pixels);
    out.close();  // sets written and written_size
    const malloc_ptr<char> written_owner(written);
    if (write_result != 0)
        fuzz_fail("an accepted picture could not be written");
    const scoped_file in(fmemopen(written, written_size, "rb"));
    picture again;
    const int read_result =
        in.get() != nullptr ? read_bitmap(in.get(), &again.header, &again.palette, &again.pixels, 0)
                            : 0;
    if (read_result != 0)
        fuzz_fail("a written picture does not read back");
    if (std::memcmp(read.pixels, again.pixels, pixel_bytes(read.header)) != 0) {
        fuzz_fail("a written picture reads back with other pixels");
    }
    if (read.header.bit_count <= 8 &&
        std::memcmp(read.palette, again.palette, sizeof(palette_entry) << read.header.bit_count) !=
            0) {
        fuzz_fail("a written picture reads back with another palette");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;  // fmemopen refuses an empty buffer
    const scoped_file stream(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    if (stream.get() == nullptr)
        return 0;
    picture read;
    if (read_bitmap(stream.get(), &read.header, &read.palette, &read.pixels, 0) == 0) {
        check_mask(read);
        check_second_read(stream.get(), read);
        check_write_and_read_back(read);
    }
    return 0;
}
