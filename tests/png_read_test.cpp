// The PNG reader: files written elsewhere decode as Pillow decodes them or are refused with
// one line; damaged and hostile files are refused before anything is sized by them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "png/png_file.h"
#include "png_fixtures.h"
#include "sha256.h"
#include "test_support.h"

namespace {

// Holds what one read_png call produced, copied into owned vectors so the C buffers can be freed
// at once. The result and the printed text are set on every call; the header and the vectors are
// filled only when the result is 0.
struct read_outcome {
    int result = 0;
    std::string printed;
    bitmap_header header{};
    std::vector<uint8_t> rgb;    // each pixel's red, green, blue
    std::vector<uint8_t> alpha;  // empty when the picture has no alpha plane
    std::vector<palette_entry> palette;
    std::vector<uint8_t> pixels;
};

// Runs read_png with stdout captured, then copies the pixels, the palette and the alpha plane out
// of the buffers the reader allocated and frees all three, whether or not the read succeeded.
read_outcome read_stream(FILE* stream) {
    read_outcome out;
    // The slots must start as nullptr: SlotsThatAreNotEmptyAreRefused shows that a slot already
    // holding a pointer makes read_png return png_no_pixel_slot.
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* alpha = nullptr;
    out.printed = capture_stdout(
        [&] { out.result = read_png(stream, &out.header, &palette, &pixels, &alpha); });
    if (out.result == 0) {
        const uint32_t w = out.header.width, h = out.header.height;
        // The product is taken in size_t, so a 65536 x 65536 picture does not wrap around in 32
        // bits.
        const size_t count = size_t{w} * h;
        // Colours are taken through the palette for indexed depths and straight from the pixel
        // bytes otherwise.
        out.rgb = pixels_as_rgb(w, h, out.header.bit_count, palette, pixels);
        if (alpha != nullptr)
            out.alpha.assign(alpha, alpha + count);
        if (palette != nullptr)
            out.palette.assign(palette, palette + (size_t{1} << out.header.bit_count));
        // Bytes per pixel are rounded up from the bit count: 1 and 4 bits give 1 byte, so the
        // reader returns one index byte per pixel, and 24 bits give 3.
        out.pixels.assign(pixels,
                          pixels + count * static_cast<size_t>((out.header.bit_count + 7) / 8));
    }
    // On failure the slots are still nullptr, and std::free does nothing with nullptr.
    std::free(palette);
    std::free(pixels);
    std::free(alpha);
    return out;
}

read_outcome read_bytes(const std::vector<uint8_t>& bytes) {
    // scoped_file closes the stream when read_bytes returns, after read_stream has copied
    // everything out.
    const scoped_file stream = stream_with_bytes(bytes);
    return read_stream(stream.get());
}

// Interleaves the alpha plane into the colours, using 255 where there is no plane. For example,
// rgb {10, 20, 30} with no alpha gives {10, 20, 30, 255}. This is the layout whose SHA-256 is
// compared with Pillow's line in the corpus test.
std::vector<uint8_t> as_rgba(const read_outcome& o) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i * 3 < o.rgb.size(); ++i) {
        rgba.insert(rgba.end(), o.rgb.begin() + 3 * i, o.rgb.begin() + 3 * i + 3);
        rgba.push_back(o.alpha.empty() ? 255 : o.alpha[i]);
    }
    return rgba;
}

// A refusal is one line from the reader.
bool is_one_refusal_line(const std::string& printed) {
    // regex_match must cover the whole text, so anything printed before or after the line, a
    // second line or a missing newline all fail.
    return std::regex_match(printed, std::regex("error: read_png\\(\\) - [^\n]+\n"));
}

// A small PNG from the writer: 1 bit, 16 x 2, both palette entries in use.
std::vector<uint8_t> small_png() {
    // Being 1 bit, the file carries IHDR, PLTE, IDAT and IEND, and each of these is damaged in
    // turn by the hostile cases.
    const std::vector<uint8_t> pixels = sample_pixels(16, 2, 1, 3);
    const std::vector<palette_entry> palette = sample_palette(1);
    bitmap_header header;
    make_bitmap_header(&header, 16, 2, 1);
    // The writer's bytes are read back from a temporary file that is then closed, so each caller
    // gets its own copy to alter.
    FILE* stream = tmpfile();
    EXPECT_EQ(write_png(stream, &header, palette.data(), pixels.data()), 0);
    std::vector<uint8_t> bytes = stream_contents(stream);
    std::fclose(stream);
    return bytes;
}

// The check on bytes and the check on a stream must agree, and the stream check must leave the
// position at 0.
TEST(PngRead, SignatureIsRecognisedByItsBytes) {
    const std::vector<uint8_t> png = small_png();
    const std::vector<uint8_t> bmp =
        reference_bmp(reference_header(2, 2, 24), {}, sample_pixels(2, 2, 24));
    struct signature_case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool png;
    };
    const signature_case cases[] = {
        {"PNG file", png, true},
        {"BMP file", bmp, false},
        {"signature alone", std::vector<uint8_t>(png.begin(), png.begin() + 8), true},
        {"signature less its last byte", std::vector<uint8_t>(png.begin(), png.begin() + 7), false},
        {"empty file", {}, false},
        {"signature with a line end changed",
         [&] {
             auto b = png;
             // Byte 4 is one of the line-end bytes in the eight-byte signature, so a file whose
             // line ends were translated is refused.
             b[4] = '\n';
             return b;
         }(),
         false},
    };
    for (const signature_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_png_signature(c.bytes.data(), c.bytes.size()), c.png);
        const scoped_file stream = stream_with_bytes(c.bytes);
        // The stream holds the whole case, so this covers the empty stream and a seven-byte stream
        // as well.
        EXPECT_EQ(stream_is_png(stream.get()), c.png);
        EXPECT_EQ(std::ftell(stream.get()), 0);  // the reader after it starts at the first byte
    }
}

TEST(PngRead, WritersPicturesReadBackAsTheSamePicture) {
    // These are the same bit counts the writer tests use, so every form write_png makes is read
    // back here.
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bit_count);
        const uint32_t width = 13, height = 4;
        const std::vector<uint8_t> pixels = sample_pixels(width, height, bit_count, 9);
        const std::vector<palette_entry> palette = sample_palette(bit_count <= 8 ? bit_count : 1);
        bitmap_header header;
        ASSERT_EQ(make_bitmap_header(&header, width, height, static_cast<uint16_t>(bit_count)), 0);
        FILE* stream = tmpfile();
        ASSERT_EQ(write_png(stream, &header, palette.data(), pixels.data()), 0);
        // The writer's bytes are copied out before the temporary file is closed.
        const read_outcome read = read_bytes(stream_contents(stream));
        std::fclose(stream);
        ASSERT_EQ(read.result, 0) << read.printed;
        EXPECT_EQ(read.printed, "");
        // Palette pictures come back with their depth, indices and palette (the fourth byte
        // of an entry is not in a PNG); the others as 24 bits, which shows in the colours.
        EXPECT_EQ(read.header.bit_count, bit_count <= 8 ? bit_count : 24);
        EXPECT_TRUE(read.alpha.empty());
        if (bit_count <= 8) {
            std::vector<palette_entry> opaque = palette;
            // The reader gives 0 in the fourth byte, so the expected palette is zeroed there
            // before the byte-for-byte compare.
            for (palette_entry& e : opaque) e.reserved = 0;
            ASSERT_EQ(read.palette.size(), opaque.size());
            EXPECT_EQ(0, std::memcmp(read.palette.data(), opaque.data(),
                                     opaque.size() * sizeof(palette_entry)));
            std::vector<uint8_t> indices = pixels;
            // These are the indices the writer stores. At 1 bit any nonzero byte is 1, at 4 bits
            // only the low four bits count: 0x3C gives 1 at 1 bit, 12 at 4 bits and 0x3C at 8
            // bits.
            for (uint8_t& v : indices) v = bit_count == 1 ? v != 0 : bit_count == 4 ? v & 15 : v;
            EXPECT_EQ(read.pixels, indices);
        } else if (bit_count == 16) {
            // However a 5-bit channel is widened, its high five bits are the channel.
            std::vector<uint8_t> high_bits;
            // Shifting right by 3 keeps a byte's high five bits: 255 and 248 both give 31.
            for (uint8_t c : read.rgb) high_bits.push_back(c >> 3);
            std::vector<uint8_t> channels;
            for (size_t i = 0; i < pixels.size(); i += 2) {
                // A 16-bit pixel is two little-endian bytes holding 5-5-5 channels at bits 10, 5
                // and 0. For example 0x7C00 gives 31, 0, 0.
                const unsigned v = pixels[i] | unsigned{pixels[i + 1]} << 8;
                channels.insert(channels.end(),
                                {uint8_t(v >> 10 & 31), uint8_t(v >> 5 & 31), uint8_t(v & 31)});
            }
            EXPECT_EQ(high_bits, channels);
        } else {
            // At 24 and 32 bits the colours must come back exactly.
            EXPECT_EQ(read.rgb, pixels_as_rgb(width, height, bit_count, nullptr, pixels.data()));
        }
        // The header of the equivalent BMP, every length filled in.
        bitmap_header expected;
        // The expected header is made at the bit count read back, which is 24 for the 16- and
        // 32-bit sources, so the lengths are those of the BMP the read picture would become.
        make_bitmap_header(&expected, width, height, static_cast<uint16_t>(read.header.bit_count));
        EXPECT_EQ(read.header.info_size, 40u);
        EXPECT_EQ(read.header.width, width);
        EXPECT_EQ(read.header.height, height);
        EXPECT_EQ(read.header.data_offset, expected.data_offset);
        EXPECT_EQ(read.header.data_size, expected.data_size);
        EXPECT_EQ(read.header.file_size, expected.file_size);
    }
}

TEST(PngRead, DamagedAndHostileFilesAreRefusedWithOneLine) {
    const std::vector<uint8_t> good = small_png();
    // Splits the good file into chunks, lets the case change them and joins them again. A changed
    // chunk gets a matching CRC unless its bad_crc flag is set, which the byte-flip loop below
    // relies on.
    const auto with = [&](auto change) {
        std::vector<png_chunk> chunks = split_png_chunks(good);
        change(chunks);
        return join_png_chunks(chunks);
    };
    // Overwrites the first eight bytes of IHDR data, the big-endian width and height, leaving
    // every other byte and a valid CRC, so only the size checks can refuse the file.
    const auto sized = [&](uint32_t width, uint32_t height) {
        return with([&](std::vector<png_chunk>& chunks) {
            std::vector<uint8_t>& ihdr = find_png_chunk(chunks, "IHDR").data;
            std::vector<uint8_t> size;
            append_be32(size, width);
            append_be32(size, height);
            std::copy(size.begin(), size.end(), ihdr.begin());
        });
    };
    struct hostile_case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* printed;
    };
    const hostile_case cases[] = {
        {"empty file", {}, "error: read_png() - file ends early\n"},
        {"BMP file", reference_bmp(reference_header(2, 2, 24), {}, sample_pixels(2, 2, 24)),
         "error: read_png() - Not a PNG file\n"},
        // Refused for its size alone, before the pixel data is looked at.
        {"100000 x 100000 pixels", sized(100000, 100000),
         "error: read_png() - picture size 100000 x 100000 too large\n"},
        // Within the limits, but more pixels than 90-odd bytes of deflate data can hold.
        {"60000 x 60000 pixels", sized(60000, 60000),
         "error: read_png() - picture size 60000 x 60000 too large for the file\n"},
        {"bad CRC on IHDR", with([](auto& c) { find_png_chunk(c, "IHDR").bad_crc = true; }),
         "error: read_png() - IHDR: CRC error\n"},
        {"bad CRC on PLTE", with([](auto& c) { find_png_chunk(c, "PLTE").bad_crc = true; }),
         "error: read_png() - PLTE: CRC error\n"},
        {"bad CRC on IDAT", with([](auto& c) { find_png_chunk(c, "IDAT").bad_crc = true; }),
         "error: read_png() - IDAT: CRC error\n"},
        {"bad CRC on IEND", with([](auto& c) { find_png_chunk(c, "IEND").bad_crc = true; }),
         "error: read_png() - IEND: CRC error\n"},
        {"pixel data cut short", with([](auto& c) { find_png_chunk(c, "IDAT").data.resize(6); }),
         "error: read_png() - Not enough image data\n"},
        // Passed over unread, so the file ends inside it.
        {"text chunk claiming 1 GiB", with([](auto& c) {
             // Inserted right after IHDR, declaring 1 << 30 bytes but carrying three.
             c.insert(c.begin() + 1, png_chunk{"tEXt", {'a', 0, 'b'}, false, 1u << 30});
         }),
         "error: read_png() - file ends early\n"},
        {"no PLTE", with([](auto& c) {
             // With PLTE gone, the palette-type IDAT is reached with no palette.
             std::erase_if(c, [](const png_chunk& k) { return k.type == "PLTE"; });
         }),
         "error: read_png() - IDAT: Missing PLTE before IDAT\n"},
        {"palette index beyond the palette",
         with([](auto& c) { find_png_chunk(c, "PLTE").data.resize(3); }),
         "error: read_png() - palette index 1 out of range (palette size 1)\n"},
    };
    // The file is under 100 bytes, so the refusal of a 10^10-pixel picture cannot come from its
    // length; the size limit alone decides.
    EXPECT_LT(sized(100000, 100000).size(), 100u);
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        const read_outcome read = read_bytes(c.bytes);
        EXPECT_EQ(read.result, png_failed);
        EXPECT_EQ(read.printed, c.printed);
    }
    // Every shorter file is refused with one line.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const read_outcome read =
            read_bytes(std::vector<uint8_t>(good.begin(), good.begin() + length));
        EXPECT_EQ(read.result, png_failed);
        EXPECT_TRUE(is_one_refusal_line(read.printed)) << read.printed;
    }
    // Every byte of chunk data changed, under a CRC that matches: a picture, or one line.
    const std::vector<png_chunk> chunks = split_png_chunks(good);
    for (size_t c = 0; c < chunks.size(); ++c) {
        for (size_t i = 0; i < chunks[c].data.size(); ++i) {
            SCOPED_TRACE(chunks[c].type + " byte " + std::to_string(i));
            std::vector<png_chunk> changed = chunks;
            // XOR with the nonzero 0xA5 always changes the byte.
            changed[c].data[i] ^= 0xA5;
            const read_outcome read = read_bytes(join_png_chunks(changed));
            if (read.result == 0) {
                EXPECT_EQ(read.printed, "");
            } else {
                EXPECT_EQ(read.result, png_failed);
                EXPECT_TRUE(is_one_refusal_line(read.printed)) << read.printed;
            }
        }
    }
}

TEST(PngRead, SlotsThatAreNotEmptyAreRefused) {
    const std::vector<uint8_t> png = small_png();
    uint8_t byte = 0;
    // byte and entry only supply non-null addresses to put in the slots; the test checks that the
    // slots still hold them afterwards.
    palette_entry entry{};
    struct slot_case {
        const char* name;
        bool pixel_slot;
        uint8_t* pixels;
        palette_entry* palette;
        uint8_t* alpha;
    };
    const slot_case cases[] = {
        {"no pixel slot", false, nullptr, nullptr, nullptr},
        {"pixel slot holds a buffer", true, &byte, nullptr, nullptr},
        {"palette slot holds a buffer", true, nullptr, &entry, nullptr},
        {"alpha slot holds a buffer", true, nullptr, nullptr, &byte},
    };
    for (const slot_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scoped_file stream = stream_with_bytes(png);
        bitmap_header header{};
        uint8_t* pixels = c.pixels;
        palette_entry* palette = c.palette;
        uint8_t* alpha = c.alpha;
        EXPECT_EQ(
            read_png(stream.get(), &header, &palette, c.pixel_slot ? &pixels : nullptr, &alpha),
            png_no_pixel_slot);
        // Nothing was allocated or replaced.
        EXPECT_EQ(pixels, c.pixels);
        EXPECT_EQ(palette, c.palette);
        EXPECT_EQ(alpha, c.alpha);
    }
}

// --- The shared corpus -------------------------------------------------------------------

// The equivalent BMP picture's bit count, by the file's own header: colour type and depth.
int expected_bit_count(uint8_t bit_depth, uint8_t colour_type) {
    // Palette depths map to the nearest BMP form at or above them: depth 1 gives 1, depths 2 and 4
    // give 4, and depth 8 gives 8. Grey up to 8 bits becomes 8-bit, and anything else becomes
    // 24-bit.
    if (colour_type == 3)
        return bit_depth == 1 ? 1 : bit_depth <= 4 ? 4 : 8;
    if (colour_type == 0 && bit_depth <= 8)
        return 8;
    return 24;
}

bool has_chunk(const std::vector<uint8_t>& file, const char* type) {
    // Searches the raw bytes for the four type letters without walking chunk boundaries.
    return std::search(file.begin(), file.end(), type, type + 4) != file.end();
}

TEST(PngRead, CorpusDecodesAsPillowDecodesOrIsRefusedWithOneLine) {
    const std::filesystem::path corpus = shared_png_corpus();
    if (corpus.empty())
        GTEST_SKIP() << "no shared PNG corpus";
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    const std::vector<png_manifest_row> rows = read_png_manifest(corpus / "manifest.tsv");
    ASSERT_FALSE(rows.empty());

    // One Python run covers every file and prints one line per file in manifest order. Each line
    // is a SHA-256 hex of the RGBA pixels or "refuses", and the loop reads the lines back in that
    // same order.
    std::string command = shell_quote(python) + " " +
                          shell_quote(std::string(SOURCE_DIR) + "/tests/scripts/png_pillow.py") +
                          " rgba";
    for (const png_manifest_row& row : rows) command += " " + shell_quote(row.file);
    const command_result pillow = run_command(command, corpus);
    ASSERT_EQ(pillow.status, 0) << pillow.output;
    std::stringstream pillow_lines(pillow.output);
    // When convert is empty, files that Pillow refuses are checked only for a clean read, not for
    // their pixels.
    const std::string convert = imagemagick_convert();
    scratch_dir dir;

    for (const png_manifest_row& row : rows) {
        SCOPED_TRACE(row.file);
        std::string pillow_rgba;
        // A line is taken for every row, including rows that the reader then refuses, so the later
        // rows stay paired with their lines.
        std::getline(pillow_lines, pillow_rgba);
        const std::vector<uint8_t> file = read_file_bytes(corpus / row.file);
        const read_outcome read = read_bytes(file);
        if (read.result != 0) {
            EXPECT_EQ(read.result, png_failed);
            EXPECT_TRUE(is_one_refusal_line(read.printed)) << read.printed;
            // Only what another decoder refuses too.
            EXPECT_FALSE(row.pillow_decodes && row.imagemagick_decodes) << read.printed;
            continue;
        }
        EXPECT_EQ(read.printed, "");
        ASSERT_GT(file.size(), 26u);
        // Bytes 24 and 25 are the IHDR bit depth and colour type: 8 signature bytes, 4 length, 4
        // type, 4 width and 4 height come first.
        EXPECT_EQ(read.header.bit_count, expected_bit_count(file[24], file[25]));
        // An alpha plane is expected exactly when the colour type has bit 4 set (grey with alpha
        // is 4, RGBA is 6) or the file contains tRNS.
        EXPECT_EQ(!read.alpha.empty(), (file[25] & 4) != 0 || has_chunk(file, "tRNS"));
        const std::vector<uint8_t> rgba = as_rgba(read);
        if (pillow_rgba != "refuses") {
            EXPECT_EQ(sha256_hex(rgba.data(), rgba.size()), pillow_rgba);
        } else if (!convert.empty()) {
            // Pillow refuses what libpng passes over as warnings: ImageMagick, which reads
            // through libpng, is the reference then.
            const command_result magick =
                run_command(shell_quote(convert) + " " + shell_quote((corpus / row.file).string()) +
                                " -depth 8 rgba:magick.rgba",
                            dir.path());
            EXPECT_EQ(magick.status, 0) << magick.output;
            // ImageMagick's rgba output and as_rgba's buffer share one layout: 8-bit red, green,
            // blue, alpha per pixel, row after row.
            EXPECT_EQ(read_file_bytes(dir / "magick.rgba"), rgba);
        }
    }
}

}  // namespace
