/*
 * Encodes test PNG files without the png module: scanlines lays out the samples of each Adam7
 * pass, or of the whole picture, as unfiltered rows. zlib_stored wraps those rows in stored
 * deflate blocks, and png_picture_chunks with join_png_chunks adds IHDR, the optional chunks, the
 * length fields and the CRCs. split_png_chunks and find_png_chunk let a test take a valid file
 * apart, edit a chunk, its length or its CRC, and join it again. The manifest reader, the corpus
 * locator and write_picture_file connect tests to shared files and to the writers under test.
 */
#include "png_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bitmap/bitmap_file.h"
#include "png/png_file.h"

namespace {

uint32_t load_be32(const uint8_t* p) {
    // The first byte is widened to uint32_t before the 24-bit shift; as a promoted int, a byte of
    // 0x80 or more would shift into the sign bit.
    return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The Adam7 passes: first column, first row, column step, row step.
struct pass_grid {
    uint32_t x0, y0, dx, dy;
};
constexpr pass_grid adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A single grid with step 1 lets a picture without interlacing go through the same loop as one
// pass.
constexpr pass_grid whole_picture = {0, 0, 1, 1};

// The filtered scanlines (filter type 0) of every pass, as the deflate data holds them.
std::vector<uint8_t> scanlines(const png_picture& p) {
    const int channels = png_channels(p.colour_type);
    std::vector<uint8_t> out;
    const int pass_count = p.interlaced ? 7 : 1;
    for (int pass = 0; pass < pass_count; ++pass) {
        const pass_grid g = p.interlaced ? adam7[pass] : whole_picture;
        for (uint32_t y = g.y0; y < p.height; y += g.dy) {
            // For example, a picture 4 pixels wide has no columns in the second pass (x0 = 4), so
            // that pass adds no filter bytes.
            if (g.x0 >= p.width)
                break;  // a pass without columns has no rows either
            out.push_back(0);
            unsigned bits = 0;
            int bit_count = 0;
            for (uint32_t x = g.x0; x < p.width; x += g.dx) {
                for (int c = 0; c < channels; ++c) {
                    const uint16_t s = p.samples[(size_t{y} * p.width + x) * channels + c];
                    if (p.bit_depth == 16) {
                        out.insert(out.end(), {uint8_t(s >> 8), uint8_t(s)});
                    } else if (p.bit_depth == 8) {
                        out.push_back(static_cast<uint8_t>(s));
                    } else {
                        // Below 8 bits, samples pack most significant first, across channels and
                        // pixels, until a byte is full.
                        bits = bits << p.bit_depth | s;
                        bit_count += p.bit_depth;
                        if (bit_count == 8) {
                            out.push_back(static_cast<uint8_t>(bits));
                            bits = 0;
                            bit_count = 0;
                        }
                    }
                }
            }
            // A row's last partial byte is left-justified with padding in the low bits: three
            // 2-bit samples make 6 bits, shifted left by 2. bits and bit_count restart with each
            // row.
            if (bit_count != 0)
                out.push_back(static_cast<uint8_t>(bits << (8 - bit_count)));
        }
    }
    return out;
}

// A zlib stream of stored deflate blocks.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // A do-while loop, so empty data still yields one final stored block of length 0.
    do {
        // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and
        // 4465.
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        // The first byte holds the final flag in bit 0 with block type 0 (stored); then come the
        // length and its complement, each low byte first.
        out.insert(out.end(), {uint8_t(last ? 1 : 0), uint8_t(n), uint8_t(n >> 8), uint8_t(~n),
                               uint8_t(~n >> 8)});
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    } while (at < data.size());
    // The Adler-32 of the uncompressed data is appended big-endian after the blocks.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    append_be32(out, b << 16 | a);
    return out;
}

}  // namespace

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

int png_channels(int colour_type) {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            // Grey (0), palette (3) and any other value count as one sample.
            return 1;
    }
}

uint32_t png_chunk_crc(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFF;
}

std::vector<png_chunk> split_png_chunks(const std::vector<uint8_t>& file) {
    std::vector<png_chunk> chunks;
    // Skips the 8-byte signature and stops when fewer than the 12 bytes of a length, type and CRC
    // remain. Lengths are trusted and CRCs are not checked, so every chunk comes back with bad_crc
    // false and no claimed length.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = load_be32(&file[at]);
        chunks.push_back(
            {std::string(file.begin() + at + 4, file.begin() + at + 8),
             std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length), false,
             std::nullopt});
        at += 12 + length;
    }
    return chunks;
}

std::vector<uint8_t> join_png_chunks(const std::vector<png_chunk>& chunks) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const png_chunk& c : chunks) {
        // A claimed length changes only this field; the full data still follows it.
        append_be32(file, c.claimed_length.value_or(static_cast<uint32_t>(c.data.size())));
        std::vector<uint8_t> typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        file.insert(file.end(), typed.begin(), typed.end());
        // The CRC covers type and data; bad_crc flips its lowest bit.
        append_be32(file, png_chunk_crc(typed) ^ (c.bad_crc ? 1u : 0u));
    }
    return file;
}

// The reference points into the vector, so it is invalidated if chunks is resized.
png_chunk& find_png_chunk(std::vector<png_chunk>& chunks, const std::string& type) {
    for (png_chunk& c : chunks)
        if (c.type == type)
            return c;
    throw std::runtime_error("no chunk " + type);
}

std::vector<png_chunk> png_picture_chunks(const png_picture& p) {
    std::vector<uint8_t> ihdr;
    append_be32(ihdr, p.width);
    append_be32(ihdr, p.height);
    // Compression and filter method 0, then the interlace flag.
    ihdr.insert(ihdr.end(), {uint8_t(p.bit_depth), uint8_t(p.colour_type), 0, 0,
                             uint8_t(p.interlaced ? 1 : 0)});
    std::vector<png_chunk> chunks = {{"IHDR", ihdr, false, std::nullopt}};
    if (!p.palette.empty())
        chunks.push_back({"PLTE", p.palette, false, std::nullopt});
    if (!p.transparency.empty())
        chunks.push_back({"tRNS", p.transparency, false, std::nullopt});
    chunks.push_back({"IDAT", zlib_stored(scanlines(p)), false, std::nullopt});
    chunks.push_back({"IEND", {}, false, std::nullopt});
    return chunks;
}

std::vector<uint8_t> encode_png(const png_picture& picture) {
    return join_png_chunks(png_picture_chunks(picture));
}

std::vector<png_manifest_row> read_png_manifest(const std::filesystem::path& path) {
    std::vector<png_manifest_row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // column names
    // The first line of column names is skipped. Rows with other than six tab-separated fields are
    // dropped, and a missing file yields no rows. Columns 2 and 6 are compared with the word
    // decodes.
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        if (fields.size() == 6)
            rows.push_back({fields[0], fields[1] == "decodes", fields[5] == "decodes"});
    }
    return rows;
}

std::filesystem::path shared_png_corpus() {
    const std::filesystem::path corpus = std::filesystem::path(SHARED_TESTDATA_DIR) / "png";
    // An empty path lets a test see that the corpus is absent.
    return std::filesystem::exists(corpus / "manifest.tsv") ? corpus : std::filesystem::path();
}

int write_picture_file(const std::filesystem::path& path, uint32_t width, uint32_t height,
                       int bit_count, const palette_entry* palette, const uint8_t* pixels,
                       picture_writer writer, const uint8_t* clear) {
    bitmap_header header;
    // When no header can be made, nothing is opened or written.
    if (make_bitmap_header(&header, width, height, static_cast<uint16_t>(bit_count)) < 0)
        return -100;
    FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr)
        return -101;
    int result = 0;
    switch (writer) {
        case picture_writer::bmp:
            result = write_bitmap(stream, &header, palette, pixels);
            break;
        case picture_writer::png:
            result = write_png(stream, &header, palette, pixels);
            break;
        case picture_writer::png_rgba:
            result = write_png_rgba(stream, &header, palette, pixels, clear);
            break;
    }
    // A failed close replaces the writer's result; the file stays on disk either way.
    return std::fclose(stream) == 0 ? result : -102;
}
