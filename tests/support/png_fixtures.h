// Helpers for PNG tests: a plain encoder written independently of the png module (stored
// deflate blocks, no filtering, Adam7 by the book), chunk editing for damaged files, the
// shared corpus's manifest, and pictures written to files by the writers under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/palette.h"

// One chunk of a PNG file; join_png_chunks adds length, type and CRC.
struct png_chunk {
    std::string type;
    std::vector<uint8_t> data;
    bool bad_crc = false;
    std::optional<uint32_t> claimed_length;  // a length field other than the data's
};

// Appends the number as four bytes, most significant first, as PNG stores numbers.
void append_be32(std::vector<uint8_t>& out, uint32_t v);
// The CRC-32 of ISO 3309 that PNG chunks carry, bit by bit.
uint32_t png_chunk_crc(const std::vector<uint8_t>& bytes);
// The chunks of a well-formed file.
std::vector<png_chunk> split_png_chunks(const std::vector<uint8_t>& file);
// The signature and the chunks.
std::vector<uint8_t> join_png_chunks(const std::vector<png_chunk>& chunks);
// The first chunk of the type; throws when there is none.
png_chunk& find_png_chunk(std::vector<png_chunk>& chunks, const std::string& type);

// A picture as a PNG file holds it.
struct png_picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bit_depth = 8;    // 1, 2, 4, 8 or 16
    int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::vector<uint16_t> samples;      // every pixel's channels in file order, rows from the top
    std::vector<uint8_t> palette;       // PLTE: red, green, blue of each entry (colour type 3)
    std::vector<uint8_t> transparency;  // tRNS as stored, or empty for none
};
// Samples a pixel of the colour type has.
int png_channels(int colour_type);
// The chunks of the picture: IHDR, PLTE and tRNS where given, one IDAT, IEND.
std::vector<png_chunk> png_picture_chunks(const png_picture& picture);
std::vector<uint8_t> encode_png(const png_picture& picture);

// One row of the corpus's manifest.tsv: the file's path under the corpus folder, and whether
// Pillow and ImageMagick decode it.
struct png_manifest_row {
    std::string file;
    bool pillow_decodes;
    bool imagemagick_decodes;
};
std::vector<png_manifest_row> read_png_manifest(const std::filesystem::path& path);

// The shared corpus's png folder when its manifest.tsv is there, else an empty path.
std::filesystem::path shared_png_corpus();

// The writer under test that write_picture_file uses.
enum class picture_writer { bmp, png, png_rgba };

// Writes the picture to path with write_bitmap, write_png or write_png_rgba (clear: the clear
// plane, for png_rgba only). 0 or the writer's result; -100 when no header can be made, -101
// when the file cannot be opened, -102 when it cannot be closed.
int write_picture_file(const std::filesystem::path& path, uint32_t width, uint32_t height,
                       int bit_count, const palette_entry* palette, const uint8_t* pixels,
                       picture_writer writer, const uint8_t* clear = nullptr);
