// Micro-benchmarks of the bitmap module at the sizes the program meets: a 2048 x 2048
// map picture at 4 bits, a 1024 x 640 user picture at 24 bits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bitmap/bitmap_rows.h"
#include "bitmap/convert.h"
#include "platform/scoped_file.h"

namespace {

std::vector<uint8_t> varied_bytes(size_t count, unsigned mask) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>((state >> 16) & mask);
    }
    return bytes;
}

std::vector<palette_entry> grey_palette(int entries) {
    std::vector<palette_entry> palette(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const auto level = static_cast<uint8_t>(i * 255 / (entries - 1));
        palette[static_cast<size_t>(i)] = {level, level, level, 0};
    }
    return palette;
}

// One map picture written to the null device (the stdio and kernel costs without a disk).
void write_bitmap_2048_4bit(benchmark::State& state) {
    bitmap_header header;
    make_bitmap_header(&header, 2048, 2048, 4);
    const std::vector<uint8_t> pixels = varied_bytes(2048 * 2048, 0x0F);
    const std::vector<palette_entry> palette = grey_palette(16);
    const scoped_file stream(fopen("/dev/null", "wb"));
    if (stream.get() == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        rewind(stream.get());
        if (write_bitmap(stream.get(), &header, palette.data(), pixels.data()) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * header.file_size);
}
BENCHMARK(write_bitmap_2048_4bit)->Unit(benchmark::kMillisecond);

// The same picture written to a real file in /tmp, replaced each time as the program does.
void write_bitmap_2048_4bit_file(benchmark::State& state) {
    bitmap_header header;
    make_bitmap_header(&header, 2048, 2048, 4);
    const std::vector<uint8_t> pixels = varied_bytes(2048 * 2048, 0x0F);
    const std::vector<palette_entry> palette = grey_palette(16);
    const char* path = "/tmp/vornakest-bench-map.bmp";
    for (auto _ : state) {
        const scoped_file stream(fopen(path, "wb"));
        if (stream.get() == nullptr ||
            write_bitmap(stream.get(), &header, palette.data(), pixels.data()) != 0) {
            state.SkipWithError("write failed");
        }
    }
    std::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * header.file_size);
}
BENCHMARK(write_bitmap_2048_4bit_file)->Unit(benchmark::kMillisecond);

// Packing alone: the 2048 rows of one map picture into 1024-byte file rows.
void pack_rows_2048_4bit(benchmark::State& state) {
    const std::vector<uint8_t> pixels = varied_bytes(2048 * 2048, 0x0F);
    std::vector<uint8_t> file_row(1024);
    for (auto _ : state) {
        for (size_t row = 0; row < 2048; ++row) {
            pack_bitmap_row(pixels.data() + row * 2048, 2048, 4, file_row.data());
            benchmark::DoNotOptimize(file_row.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2048 * 2048);
}
BENCHMARK(pack_rows_2048_4bit)->Unit(benchmark::kMicrosecond);

// A user's 24-bit shape picture read from a file in /tmp.
void read_bitmap_1024x640_24bit(benchmark::State& state) {
    bitmap_header header;
    make_bitmap_header(&header, 1024, 640, 24);
    const std::vector<uint8_t> pixels = varied_bytes(size_t{1024} * 640 * 3, 0xFF);
    const char* path = "/tmp/vornakest-bench-shapes.bmp";
    scoped_file out(fopen(path, "wb"));
    if (out.get() == nullptr || write_bitmap(out.get(), &header, nullptr, pixels.data()) != 0) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    out.close();
    uint8_t* buffer = nullptr;
    for (auto _ : state) {
        const scoped_file in(fopen(path, "rb"));
        bitmap_header read_header;
        if (in.get() == nullptr || read_bitmap(in.get(), &read_header, nullptr, &buffer, 0) != 0) {
            state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(buffer);
    }
    free(buffer);
    std::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * header.file_size);
}
BENCHMARK(read_bitmap_1024x640_24bit)->Unit(benchmark::kMillisecond);

// A 24-bit mask picture reduced to one bit per pixel against black and white.
void convert_1024x640_24_to_1bit(benchmark::State& state) {
    const std::vector<uint8_t> pixels = varied_bytes(size_t{1024} * 640 * 3, 0xFF);
    uint8_t* target = nullptr;
    for (auto _ : state) {
        if (convert_bit_count(1024, 640, 24, nullptr, pixels.data(), 1, nullptr, &target) != 0)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(target);
    }
    free(target);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 640);
}
BENCHMARK(convert_1024x640_24_to_1bit)->Unit(benchmark::kMillisecond);

}  // namespace
