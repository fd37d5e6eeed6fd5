#include "bmp_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>

uint32_t reference_row_bytes(uint32_t width, int bit_count) {
    return static_cast<uint32_t>((uint64_t{width} * static_cast<uint64_t>(bit_count) + 31) / 32 * 4);
}

bitmap_header reference_header(uint32_t width, uint32_t height, int bit_count) {
    bitmap_header header{};
    const uint32_t palette_bytes = bit_count <= 8 ? 4u << bit_count : 0u;
    header.data_offset = 54 + palette_bytes;
    header.info_size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bit_count = static_cast<uint16_t>(bit_count);
    header.data_size = reference_row_bytes(width, bit_count) * height;
    header.file_size = header.data_offset + header.data_size;
    return header;
}

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> reference_header_bytes(const bitmap_header& h) {
    std::vector<uint8_t> out = {'B', 'M'};
    put(out, h.file_size, 4);
    put(out, h.reserved1, 2);
    put(out, h.reserved2, 2);
    put(out, h.data_offset, 4);
    put(out, h.info_size, 4);
    put(out, h.width, 4);
    put(out, h.height, 4);
    put(out, h.planes, 2);
    put(out, h.bit_count, 2);
    put(out, h.compression, 4);
    put(out, h.data_size, 4);
    put(out, static_cast<uint32_t>(h.x_pixels_per_meter), 4);
    put(out, static_cast<uint32_t>(h.y_pixels_per_meter), 4);
    put(out, h.colors_used, 4);
    put(out, h.colors_important, 4);
    return out;
}

std::vector<uint8_t> reference_pixel_data(uint32_t width, uint32_t height, int bit_count,
                                          const std::vector<uint8_t>& pixels) {
    const uint32_t row_bytes = reference_row_bytes(width, bit_count);
    const size_t bytes_per_pixel = static_cast<size_t>((bit_count + 7) / 8);
    std::vector<uint8_t> out(size_t{row_bytes} * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out.data() + size_t{row_bytes} * (height - 1 - y);
        const uint8_t* source = pixels.data() + size_t{width} * bytes_per_pixel * y;
        if (bit_count >= 8) {
            std::memcpy(row, source, width * bytes_per_pixel);
            continue;
        }
        // Pixel x occupies bits_per_pixel bits counted from the most significant end.
        const unsigned mask = (1u << bit_count) - 1;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t bit = uint64_t{x} * static_cast<uint64_t>(bit_count);
            const unsigned value = bit_count == 1 ? (source[x] != 0 ? 1u : 0u) : source[x] & mask;
            row[bit / 8] |= static_cast<uint8_t>(value << (8 - bit_count - bit % 8));
        }
    }
    return out;
}

std::vector<uint8_t> reference_bmp(const bitmap_header& header, const std::vector<palette_entry>& palette,
                                   const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out = reference_header_bytes(header);
    for (const palette_entry& e : palette) out.insert(out.end(), {e.blue, e.green, e.red, e.reserved});
    const std::vector<uint8_t> data = reference_pixel_data(header.width, header.height, header.bit_count, pixels);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> sample_pixels(uint32_t width, uint32_t height, int bit_count, unsigned seed) {
    const size_t bytes_per_pixel = static_cast<size_t>((bit_count + 7) / 8);
    std::vector<uint8_t> pixels(size_t{width} * height * bytes_per_pixel);
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& byte : pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
        if (bit_count < 8) byte &= static_cast<uint8_t>((1u << bit_count) - 1);
    }
    return pixels;
}

std::vector<palette_entry> sample_palette(int bit_count) {
    std::vector<palette_entry> palette(size_t{1} << bit_count);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = palette_entry{static_cast<uint8_t>(i * 7 + 3), static_cast<uint8_t>(255 - i),
                                   static_cast<uint8_t>(i * 13 + 1), static_cast<uint8_t>(i | 0x80)};
    }
    return palette;
}

scoped_file stream_with_bytes(const std::vector<uint8_t>& bytes) {
    scoped_file stream(tmpfile());
    if (stream.get() == nullptr) throw std::runtime_error("tmpfile failed");
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size())
        throw std::runtime_error("tmpfile write failed");
    rewind(stream.get());
    return stream;
}

std::vector<uint8_t> stream_contents(FILE* stream) {
    fflush(stream);
    rewind(stream);
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> chunk;
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), stream)) > 0) bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    return bytes;
}

std::vector<uint8_t> write_bitmap_bytes(const bitmap_header& header, const palette_entry* palette,
                                        const uint8_t* pixels, int* result) {
    const scoped_file stream(tmpfile());
    if (stream.get() == nullptr) throw std::runtime_error("tmpfile failed");
    *result = write_bitmap(stream.get(), &header, palette, pixels);
    return stream_contents(stream.get());
}

std::vector<uint8_t> pixels_as_rgb(uint32_t width, uint32_t height, int bit_count,
                                   const palette_entry* palette, const uint8_t* pixels) {
    const size_t count = size_t{width} * height;
    std::vector<uint8_t> rgb;
    rgb.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (bit_count <= 8) {
            const palette_entry& e = palette[pixels[i]];
            rgb.insert(rgb.end(), {e.red, e.green, e.blue});
        } else if (bit_count == 16) {
            const unsigned value = pixels[2 * i] | pixels[2 * i + 1] << 8;
            const auto widen = [](unsigned x) { return static_cast<uint8_t>(x * 255 / 31); };
            rgb.insert(rgb.end(), {widen(value >> 10 & 31), widen(value >> 5 & 31), widen(value & 31)});
        } else {
            const uint8_t* p = pixels + i * static_cast<size_t>(bit_count / 8);
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    }
    return rgb;
}

// SHA-256 (FIPS 180-4), enough for hashing test buffers.
namespace {

constexpr std::array<uint32_t, 64> sha256_k = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t rotate_right(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void sha256_block(std::array<uint32_t, 8>& state, const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
               uint32_t{block[4 * i + 2]} << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25)) +
                            ((e & f) ^ (~e & g)) + sha256_k[i] + w[i];
        const uint32_t t2 = (rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22)) +
                            ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

std::string sha256_hex(const uint8_t* data, size_t length) {
    std::array<uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t whole = length - length % 64;
    for (size_t i = 0; i < whole; i += 64) sha256_block(state, data + i);
    // The tail, a 0x80 byte, zeros and the bit length fill one or two last blocks.
    uint8_t tail[128] = {};
    const size_t rest = length - whole;
    if (rest != 0) std::memcpy(tail, data + whole, rest);
    tail[rest] = 0x80;
    const size_t tail_length = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t{length} * 8;
    for (int i = 0; i < 8; ++i) tail[tail_length - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t i = 0; i < tail_length; i += 64) sha256_block(state, tail + i);
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (uint32_t word : state)
        for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(word >> shift) & 15];
    return hex;
}
