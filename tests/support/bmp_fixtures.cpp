/*
 * Builds BMP bytes by hand, field by field, so tests can compare the library's writer against
 * them. reference_header fills the header and reference_header_bytes stores it little-endian.
 * reference_pixel_data packs and flips the rows, and reference_bmp joins header, palette and
 * pixels into one file. The remaining helpers make reproducible pixels and palettes, wrap tmpfile
 * streams around byte vectors, turn pixels into RGB for comparison and read values back out of BMP
 * bytes.
 */
#include "bmp_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>

// Rows are padded to a multiple of 4 bytes. The product is taken in 64 bits so a huge width cannot
// overflow. For example, width 3 at 24 bits gives 72 bits, (72 + 31) / 32 = 3 words, 12 bytes;
// width 5 at 1 bit gives 4 bytes.
uint32_t reference_row_bytes(uint32_t width, int bit_count) {
    return static_cast<uint32_t>((uint64_t{width} * static_cast<uint64_t>(bit_count) + 31) / 32 *
                                 4);
}

// Pixel data starts after 14 + 40 header bytes plus 4 bytes for each of 2^bits palette entries; 4
// bits give 54 + 64. Fields not set here stay zero, among them compression and the reserved words.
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

// Stores the low byte first, the little-endian order of every BMP field.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// Fields in their on-disk order: 2 + 4 + 2 + 2 + 4 bytes of file header, then the 40-byte info
// header, 54 bytes in all.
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

// Input rows run from the top, one byte per pixel below 8 bits. Output rows run from the bottom,
// padded as reference_row_bytes says. The buffer starts zeroed, so packing can OR bits in and the
// padding stays zero.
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
            // For 1 bit, any nonzero byte counts as 1; for 4 bits, only the low 4 bits are kept.
            // The shift puts pixel x at the most significant free bits: at 4 bits, x 0 shifts by 4
            // into the high nibble and x 1 by 0; at 1 bit, x 3 shifts by 4.
            const unsigned value = bit_count == 1 ? (source[x] != 0 ? 1u : 0u) : source[x] & mask;
            row[bit / 8] |= static_cast<uint8_t>(value << (8 - bit_count - bit % 8));
        }
    }
    return out;
}

// Each palette entry is written as blue, green, red and its fourth byte, between the header and
// the pixel data.
std::vector<uint8_t> reference_bmp(const bitmap_header& header,
                                   const std::vector<palette_entry>& palette,
                                   const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out = reference_header_bytes(header);
    for (const palette_entry& e : palette)
        out.insert(out.end(), {e.blue, e.green, e.red, e.reserved});
    const std::vector<uint8_t> data =
        reference_pixel_data(header.width, header.height, header.bit_count, pixels);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Equal arguments always give equal bytes. Each byte is bits 16 to 23 of a linear congruential
// state. Below 8 bits, a byte is cut to a valid index, 0 to 15 for 4 bits.
std::vector<uint8_t> sample_pixels(uint32_t width, uint32_t height, int bit_count, unsigned seed) {
    const size_t bytes_per_pixel = static_cast<size_t>((bit_count + 7) / 8);
    std::vector<uint8_t> pixels(size_t{width} * height * bytes_per_pixel);
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& byte : pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
        if (bit_count < 8)
            byte &= static_cast<uint8_t>((1u << bit_count) - 1);
    }
    return pixels;
}

// Holds 2^bits entries. Every fourth byte has its top bit set, so a writer that drops or zeroes
// that byte gives different bytes.
std::vector<palette_entry> sample_palette(int bit_count) {
    std::vector<palette_entry> palette(size_t{1} << bit_count);
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] =
            palette_entry{static_cast<uint8_t>(i * 7 + 3), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 13 + 1), static_cast<uint8_t>(i | 0x80)};
    }
    return palette;
}

// The bytes are written to an anonymous temporary file, which is rewound so reading starts at the
// first byte. An empty vector gives an empty stream. Failures throw instead of returning a stream.
scoped_file stream_with_bytes(const std::vector<uint8_t>& bytes) {
    scoped_file stream(tmpfile());
    if (stream.get() == nullptr)
        throw std::runtime_error("tmpfile failed");
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size())
        throw std::runtime_error("tmpfile write failed");
    rewind(stream.get());
    return stream;
}

// Pending writes are flushed first so they are read too. Reading starts from the beginning in 64
// KiB pieces until fread returns 0, and it leaves the position at the end.
std::vector<uint8_t> stream_contents(FILE* stream) {
    fflush(stream);
    rewind(stream);
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> chunk;
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), stream)) > 0)
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    return bytes;
}

// write_bitmap's return is stored in *result. Whatever reached the stream comes back even when the
// write failed, so tests can see partial output.
std::vector<uint8_t> write_bitmap_bytes(const bitmap_header& header, const palette_entry* palette,
                                        const uint8_t* pixels, int* result) {
    const scoped_file stream(tmpfile());
    if (stream.get() == nullptr)
        throw std::runtime_error("tmpfile failed");
    *result = write_bitmap(stream.get(), &header, palette, pixels);
    return stream_contents(stream.get());
}

// Gives red, green and blue bytes per pixel. At 8 bits or fewer, each pixel byte is a palette
// index. 16 bits are read little-endian with red in bits 10 to 14, and each 5-bit value is widened
// by x * 255 / 31: 31 gives 255, 16 gives 131. At 24 and 32 bits, the stored bytes run blue,
// green, red, and the fourth byte at 32 bits is skipped.
std::vector<uint8_t> pixels_as_rgb(uint32_t width, uint32_t height, int bit_count,
                                   const palette_entry* palette, const uint8_t* pixels) {
    const size_t count = size_t{width} * height;
    // Written in place: the tests compare whole maps of millions of pixels.
    std::vector<uint8_t> rgb(count * 3);
    uint8_t* out = rgb.data();
    for (size_t i = 0; i < count; ++i, out += 3) {
        if (bit_count <= 8) {
            const palette_entry& e = palette[pixels[i]];
            out[0] = e.red;
            out[1] = e.green;
            out[2] = e.blue;
        } else if (bit_count == 16) {
            const unsigned value = pixels[2 * i] | pixels[2 * i + 1] << 8;
            const auto widen = [](unsigned x) { return static_cast<uint8_t>(x * 255 / 31); };
            out[0] = widen(value >> 10 & 31);
            out[1] = widen(value >> 5 & 31);
            out[2] = widen(value & 31);
        } else {
            const uint8_t* p = pixels + i * static_cast<size_t>(bit_count / 8);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    }
    return rgb;
}

// Little-endian. The top byte is widened to uint32_t before the shift by 24, so a byte of 128 or
// more does not shift into an int's sign bit.
uint32_t bytes_le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The pixel data is taken to start at 118, the 54 header bytes plus 16 palette entries of 4 bytes.
// Rows are (width + 1) / 2 bytes rounded up to 4 and stored bottom up. file.at throws on an index
// past the end.
int bmp4_pixel(const std::vector<uint8_t>& file, int px, int py) {
    const uint32_t width = bytes_le32(file, 18);
    const uint32_t height = bytes_le32(file, 22);
    const size_t row_size = ((width + 1) / 2 + 3) & ~3u;
    const uint8_t byte = file.at(118 + (height - 1 - py) * row_size + px / 2);
    return px % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// An empty palette is passed as a null pointer. A failed header, open, write or close fails the
// calling test.
void write_bmp_file(const std::string& path, uint32_t width, uint32_t height, int bit_count,
                    const std::vector<palette_entry>& palette, const std::vector<uint8_t>& pixels) {
    bitmap_header header;
    ASSERT_EQ(make_bitmap_header(&header, width, height, static_cast<uint16_t>(bit_count)), 0);
    scoped_file file(std::fopen(path.c_str(), "wb"));
    ASSERT_NE(file.get(), nullptr);
    EXPECT_EQ(write_bitmap(file.get(), &header, palette.empty() ? nullptr : palette.data(),
                           pixels.data()),
              0);
    EXPECT_TRUE(file.close());
}
