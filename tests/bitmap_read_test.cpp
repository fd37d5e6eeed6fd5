// The strict BMP reader: every message of the header check, unpacking, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "platform/scoped_file.h"

namespace {

TEST(CheckBitmapHeader, EveryMessageFromCraftedHeaders) {
    struct check_case {
        const char* name;
        // data_size_after is the header's data_size after the call, which shows whether a
        // correction was written back. In the valid 10 x 10, 24-bit header, a row of 30 bytes pads
        // to 32, giving 320 (0x140) bytes of data and 54 + 320 = 374 (0x176) bytes of file.
        std::function<void(bitmap_header&)> change;  // applied to a valid 10 x 10, 24-bit header
        int result;
        std::string printed;
        uint32_t data_size_after;
    };
    const check_case cases[] = {
        {"valid", [](bitmap_header&) {}, 0, "", 320},
        {"info header of 108 bytes", [](bitmap_header& h) { h.info_size = 108; }, -1,
         "error: check_bitmap_header() - not supported header type - support only Windows V3\n",
         320},
        {"two planes", [](bitmap_header& h) { h.planes = 2; }, -1, "", 320},
        {"compressed", [](bitmap_header& h) { h.compression = 1; }, -1,
         "error: check_bitmap_header() - not support compression\n", 320},
        {"bit count 2", [](bitmap_header& h) { h.bit_count = 2; }, -1,
         "error: check_bitmap_header() - unknown bit count\n", 320},
        {"bit count 0", [](bitmap_header& h) { h.bit_count = 0; }, -1,
         "error: check_bitmap_header() - unknown bit count\n", 320},
        {"8 bits with a 16-entry palette",
         [](bitmap_header& h) {
             // At 8 bits a row of 10 bytes pads to 12, so there are 120 bytes of data. The offset
             // 118 leaves room for only 16 palette entries instead of 256.
             h = reference_header(10, 10, 8);
             h.data_offset = 118;
             h.file_size = 118 + 120;
         },
         -1, "error: check_bitmap_header() - offset size 0x76 != 0x436\n", 120},
        {"24 bits with a gap before the pixels", [](bitmap_header& h) { h.data_offset = 58; }, -1,
         "error: check_bitmap_header() - offset size 0x3A != 0x36\n", 320},
        {"data length 0 is corrected", [](bitmap_header& h) { h.data_size = 0; }, 1,
         "warning: check_bitmap_header() - data length is 0 ... corrected: 0x140\n", 320},
        {"data length off by one", [](bitmap_header& h) { h.data_size = 321; }, -1,
         "error: check_bitmap_header() - data length 0x141 != 0x140\n", 321},
        {"file length 0", [](bitmap_header& h) { h.file_size = 0; }, 1,
         "warning: check_bitmap_header() - file length is 0\n", 320},
        {"file length larger", [](bitmap_header& h) { h.file_size = 400; }, 1,
         "warning: check_bitmap_header() - file length 0x190 > 0x176\n", 320},
        {"file length shorter", [](bitmap_header& h) { h.file_size = 300; }, -1,
         "error: check_bitmap_header() - file length 0x12C < 0x176\n", 320},
        {"data and file length 0",
         [](bitmap_header& h) {
             // With both lengths zero, both warnings print and the result is 2, one for each
             // warning, against 1 for a single warning.
             h.data_size = 0;
             h.file_size = 0;
         },
         2,
         "warning: check_bitmap_header() - data length is 0 ... corrected: 0x140\n"
         "warning: check_bitmap_header() - file length is 0\n",
         320},
        {"warnings then a short file",
         [](bitmap_header& h) {
             h.data_size = 0;
             // The data length is corrected first, and only then does the file length 55 (0x37)
             // fall short of 54 + 320.
             h.file_size = 55;
         },
         -1,
         "warning: check_bitmap_header() - data length is 0 ... corrected: 0x140\n"
         "error: check_bitmap_header() - file length 0x37 < 0x176\n",
         320},
        // Height -10: the rows would run top-down.
        {"negative height",
         [](bitmap_header& h) {
             // As a signed value, 0xFFFFFFF6 is -10. The corrected length 0xFFFFFEC0 is -320, that
             // is 32 bytes a row times -10 rows. Both warnings print before the top-down refusal.
             h.height = 0xFFFFFFF6u;
             h.data_size = 0;
             h.file_size = 0;
         },
         -1,
         "warning: check_bitmap_header() - data length is 0 ... corrected: 0xFFFFFEC0\n"
         "warning: check_bitmap_header() - file length is 0\n"
         "error: check_bitmap_header() - not support top-down bitmap\n",
         0xFFFFFEC0u},
        // 0x40000 bytes a row x 0x10000 rows wraps to a data length of 0.
        {"file data beyond 32 bits",
         [](bitmap_header& h) {
             h = reference_header(0x10000, 0x10000, 32);
             h.data_size = 0;
             // A file length of 54 equals the header plus the wrapped data length of 0, so only
             // the data length warning precedes the size error.
             h.file_size = 54;
         },
         -1,
         "warning: check_bitmap_header() - data length is 0 ... corrected: 0x0\n"
         "error: check_bitmap_header() - bitmap size 0x10000 x 0x10000 too large\n",
         0},
        // 0x2000 bytes a row x 0x10000 rows fits, but one byte a pixel in memory does not.
        {"pixel buffer beyond 32 bits",
         [](bitmap_header& h) { h = reference_header(0x10000, 0x10000, 1); }, -1,
         "error: check_bitmap_header() - bitmap size 0x10000 x 0x10000 too large\n", 0x20000000},
        // The width as a signed value is negative, so the wrapped row size is meaningless.
        {"width of 2^31",
         [](bitmap_header& h) {
             h = reference_header(10, 1, 1);
             // At 1 bit per pixel, this width yields a corrected length of 0xF0000004 for its
             // single row before the size check refuses it.
             h.width = 0x80000000u;
             h.data_size = 0;
             h.file_size = 0;
         },
         -1,
         "warning: check_bitmap_header() - data length is 0 ... corrected: 0xF0000004\n"
         "warning: check_bitmap_header() - file length is 0\n"
         "error: check_bitmap_header() - bitmap size 0x80000000 x 0x1 too large\n",
         0xF0000004u},
    };
    for (const check_case& c : cases) {
        // Each case changes a fresh copy of the valid header, so no change carries over to the
        // next case.
        bitmap_header header = reference_header(10, 10, 24);
        c.change(header);
        int result = 0;
        const std::string printed = capture_stdout([&] { result = check_bitmap_header(&header); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(printed, c.printed) << c.name;
        // data_size is checked even after refusals, showing whether a correction was written
        // before a later check failed.
        EXPECT_EQ(header.data_size, c.data_size_after) << c.name;
    }
}

// Reads a whole file with read_bitmap into new buffers.
struct read_outcome {
    // read_bitmap allocates the buffers into the palette and pixel slots. The destructor frees
    // them, so an ASSERT that returns early leaks nothing.
    int result = 0;
    std::string printed;
    bitmap_header header{};
    palette_entry* palette = nullptr;
    uint8_t* pixels = nullptr;
    long position = 0;  // stream position afterwards
    ~read_outcome() {
        free(palette);
        free(pixels);
    }
};

void read_bytes(const std::vector<uint8_t>& bytes, read_outcome* out,
                bool with_palette_slot = true) {
    // Wraps the bytes in a stream. Passing with_palette_slot false hands read_bitmap a null
    // palette slot.
    const scoped_file stream = stream_with_bytes(bytes);
    out->printed = capture_stdout([&] {
        out->result = read_bitmap(stream.get(), &out->header,
                                  with_palette_slot ? &out->palette : nullptr, &out->pixels, 0);
    });
    // The position after the read shows how far read_bitmap consumed the stream.
    out->position = ftell(stream.get());
}

// Copies the first length bytes, so the buffer must hold at least that many.
std::vector<uint8_t> buffer_bytes(const uint8_t* data, size_t length) {
    return std::vector<uint8_t>(data, data + length);
}

TEST(ReadBitmap, ReadsWhatTheWriterWritesAtEveryBitCountAndAwkwardWidth) {
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        const std::vector<palette_entry> palette = sample_palette(bit_count <= 8 ? bit_count : 1);
        for (uint32_t width : {1u, 3u, 9u, 10u}) {
            const uint32_t height = 4;
            const std::vector<uint8_t> pixels = sample_pixels(width, height, bit_count, width + 3);
            bitmap_header header;
            ASSERT_EQ(make_bitmap_header(&header, width, height, static_cast<uint16_t>(bit_count)),
                      0);
            // Starts nonzero, so the assert passes only if write_bitmap_bytes stores 0.
            int written = 1;
            const std::vector<uint8_t> file =
                write_bitmap_bytes(header, palette.data(), pixels.data(), &written);
            ASSERT_EQ(written, 0);

            read_outcome read;
            read_bytes(file, &read);
            ASSERT_EQ(read.result, 0) << read.printed;
            EXPECT_EQ(read.printed, "");
            EXPECT_EQ(buffer_bytes(read.pixels, pixels.size()), pixels)
                << "bits " << bit_count << " width " << width;
            // The reader must consume exactly the whole file, no more and no less.
            EXPECT_EQ(read.position, static_cast<long>(file.size()));
            // The header read must equal the header made, byte for byte.
            EXPECT_EQ(std::memcmp(&read.header, &header, sizeof header), 0);
            if (bit_count <= 8) {
                EXPECT_EQ(std::memcmp(read.palette, palette.data(),
                                      palette.size() * sizeof(palette_entry)),
                          0);
            } else {
                // Above 8 bits no palette is allocated, so the slot stays null.
                EXPECT_EQ(read.palette, nullptr);
            }
        }
    }
}

TEST(ReadBitmap, UnpacksHandMadeRowsAndLandsTheFirstFileRowAtTheBottom) {
    struct layout_case {
        const char* name;
        uint32_t width, height;
        int bit_count;
        std::vector<uint8_t> data;    // file rows, bottom row first
        std::vector<uint8_t> pixels;  // expected buffer, top row first
    };
    // File rows are padded to 4 bytes and read most significant bit first. The first 1-bit file
    // row, 0x55 0x80, unpacks to 0,1,0,1,0,1,0,1,1 and becomes the bottom row; 0x81 0x7F gives
    // 1,0,0,0,0,0,0,1,0 on top. At 4 bits the final nibble of each row is padding, so 0x12 0x3F
    // gives 1,2,3. In the 24-bit case 0x99 is the padding byte.
    const layout_case cases[] = {
        {"1 bit, width 9",
         9,
         2,
         1,
         {0x55, 0x80, 0xFF, 0xFF, 0x81, 0x7F, 0xAA, 0xAA},
         {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1}},
        {"4 bits, width 3",
         3,
         2,
         4,
         {0x12, 0x3F, 0xEE, 0xEE, 0xA2, 0xF0, 0, 0},
         {0xA, 0x2, 0xF, 0x1, 0x2, 0x3}},
        {"24 bits, width 1", 1, 2, 24, {4, 5, 6, 0x99, 1, 2, 3, 0x99}, {1, 2, 3, 4, 5, 6}},
    };
    for (const layout_case& c : cases) {
        // The file is built by hand: header bytes, then the palette stored as blue, green, red,
        // reserved, then the rows.
        std::vector<uint8_t> file =
            reference_header_bytes(reference_header(c.width, c.height, c.bit_count));
        const std::vector<palette_entry> palette =
            c.bit_count <= 8 ? sample_palette(c.bit_count) : std::vector<palette_entry>{};
        for (const palette_entry& e : palette)
            file.insert(file.end(), {e.blue, e.green, e.red, e.reserved});
        file.insert(file.end(), c.data.begin(), c.data.end());
        read_outcome read;
        read_bytes(file, &read);
        ASSERT_EQ(read.result, 0) << c.name << ": " << read.printed;
        EXPECT_EQ(buffer_bytes(read.pixels, c.pixels.size()), c.pixels) << c.name;
    }
}

TEST(ReadBitmap, PicturesLargerThanOneBlockReadWhole) {
    for (int bit_count : {1, 8, 24}) {
        // At 24 bits, each row is 2100 bytes, so 211 rows hold 443100 bytes.
        const uint32_t width = 700, height = 211;
        const std::vector<uint8_t> pixels = sample_pixels(width, height, bit_count, 5);
        const std::vector<palette_entry> palette =
            bit_count <= 8 ? sample_palette(bit_count) : std::vector<palette_entry>{};
        read_outcome read;
        read_bytes(reference_bmp(reference_header(width, height, bit_count), palette, pixels),
                   &read);
        ASSERT_EQ(read.result, 0);
        EXPECT_EQ(buffer_bytes(read.pixels, pixels.size()), pixels) << bit_count;
    }
}

TEST(ReadBitmap, WithoutAPaletteSlotThePaletteIsSkipped) {
    const std::vector<uint8_t> pixels = sample_pixels(5, 3, 8);
    read_outcome read;
    // The last argument false passes no palette slot. The reader still steps over the 256 palette
    // entries to reach the pixels.
    read_bytes(reference_bmp(reference_header(5, 3, 8), sample_palette(8), pixels), &read, false);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(read.palette, nullptr);
    EXPECT_EQ(buffer_bytes(read.pixels, pixels.size()), pixels);
}

TEST(ReadBitmap, FillsBuffersTheCallerPlacedInTheSlots) {
    const std::vector<uint8_t> pixels = sample_pixels(6, 2, 4);
    const std::vector<palette_entry> palette = sample_palette(4);
    const scoped_file stream =
        stream_with_bytes(reference_bmp(reference_header(6, 2, 4), palette, pixels));
    // 6 x 2 pixels at one byte each fill 12 bytes. 0xCC would remain in any byte the reader failed
    // to write.
    std::vector<uint8_t> pixel_buffer(12, 0xCC);
    std::vector<palette_entry> palette_buffer(16);
    palette_entry* palette_slot = palette_buffer.data();
    uint8_t* pixel_slot = pixel_buffer.data();
    bitmap_header header;
    // Non-null slots are taken as the caller's buffers: they are filled in place and the pointers
    // are left unchanged.
    EXPECT_EQ(read_bitmap(stream.get(), &header, &palette_slot, &pixel_slot, 0), 0);
    EXPECT_EQ(pixel_slot, pixel_buffer.data());
    EXPECT_EQ(palette_slot, palette_buffer.data());
    EXPECT_EQ(pixel_buffer, pixels);
    // 64 bytes is 16 entries of 4 bytes, the palette for 4 bits.
    EXPECT_EQ(std::memcmp(palette_buffer.data(), palette.data(), 64), 0);
}

TEST(ReadBitmap, AHeaderAlreadyReadIsUsedAsItIs) {
    const std::vector<uint8_t> pixels = sample_pixels(9, 4, 1);
    const std::vector<uint8_t> file =
        reference_bmp(reference_header(9, 4, 1), sample_palette(1), pixels);
    const scoped_file stream = stream_with_bytes(file);
    bitmap_header header;
    ASSERT_EQ(read_bitmap_header(stream.get(), &header), 0);
    uint8_t* pixel_slot = nullptr;
    // With 1 as the last argument, the header already in hand is used and the stream is read from
    // just past it.
    EXPECT_EQ(read_bitmap(stream.get(), &header, nullptr, &pixel_slot, 1), 0);
    ASSERT_NE(pixel_slot, nullptr);
    EXPECT_EQ(buffer_bytes(pixel_slot, pixels.size()), pixels);
    free(pixel_slot);

    // A header handed over with sizes that do not fit is refused before any buffer is sized.
    rewind(stream.get());
    // A height of 0xFFFFFFFF fails the header check, so no pixel buffer is allocated and the slot
    // stays null.
    header.height = 0xFFFFFFFFu;
    pixel_slot = nullptr;
    int result = 0;
    const std::string printed = capture_stdout(
        [&] { result = read_bitmap(stream.get(), &header, nullptr, &pixel_slot, 1); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(pixel_slot, nullptr);
    EXPECT_EQ(printed, "error: read_bitmap() - can't read bitmap header\n");
}

TEST(ReadBitmap, FailuresPrintTheirLines) {
    const std::vector<uint8_t> pixels = sample_pixels(10, 10, 8);
    const std::vector<uint8_t> good =
        reference_bmp(reference_header(10, 10, 8), sample_palette(8), pixels);
    // Returns a copy of the good file with one change applied.
    const auto with = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> file = good;
        change(file);
        return file;
    };
    struct failure_case {
        const char* name;
        std::vector<uint8_t> file;
        int result;
        std::string printed;
        bool pixel_buffer_kept;
    };
    // Offsets follow the header layout: 1 is the second signature byte, 26 the planes field, 30
    // the compression field, and 2 and 3 the low bytes of the file length. The file is 54 + 1024 +
    // 120 = 1198 bytes long, and that length fits in those two bytes.
    const failure_case cases[] = {
        {"empty file", {}, -1, "error: read_bitmap() - can't read bitmap header\n", false},
        {"53 bytes", with([](auto& f) { f.resize(53); }), -1,
         "error: read_bitmap() - can't read bitmap header\n", false},
        {"no BM", with([](auto& f) { f[1] = 'A'; }), -1,
         "error: read_bitmap() - can't read bitmap header\n", false},
        {"two planes", with([](auto& f) { f[26] = 2; }), -1,
         "error: read_bitmap() - can't read bitmap header\n", false},
        {"compressed", with([](auto& f) { f[30] = 1; }), -1,
         "error: check_bitmap_header() - not support compression\n"
         "error: read_bitmap() - can't read bitmap header\n",
         false},
        // A file too short for what its header claims fails before the claimed buffer is
        // allocated, with the line its short read would give.
        {"palette cut short", with([](auto& f) { f.resize(54 + 1000); }), -1,
         "error: read_bitmap() - can't read palette\n", false},
        {"pixel data cut short", with([](auto& f) { f.pop_back(); }), -1,
         "error: read_bitmap() - can't read bitmap data\n", false},
        // 60000 x 60000 pixels (3.6 GB) claimed by a file of a few bytes more than its header.
        {"huge picture claimed", with([](auto& f) {
             // Rows of 60000 bytes times 60000 rows stay below 2^32, so the header check passes.
             // The refusal comes from the data read instead.
             const bitmap_header h = reference_header(60000, 60000, 8);
             const std::vector<uint8_t> bytes = reference_header_bytes(h);
             std::copy(bytes.begin(), bytes.end(), f.begin());
         }),
         -1, "error: read_bitmap() - can't read bitmap data\n", false},
        {"file length 0 warns and reads", with([](auto& f) { f[2] = f[3] = 0; }), 0,
         "warning: check_bitmap_header() - file length is 0\n", true},
    };
    for (const failure_case& c : cases) {
        read_outcome read;
        read_bytes(c.file, &read);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.printed, c.printed) << c.name;
        // A pixel buffer may remain only after a successful read.
        EXPECT_EQ(read.pixels != nullptr, c.pixel_buffer_kept) << c.name;
    }

    const scoped_file stream = stream_with_bytes(good);
    bitmap_header header;
    int result = 0;
    const std::string printed =
        capture_stdout([&] { result = read_bitmap(stream.get(), &header, nullptr, nullptr, 0); });
    // With both slots null, the result is -3, nothing is printed and not a byte of the stream is
    // read.
    EXPECT_EQ(result, -3);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(ftell(stream.get()), 0);
}

// Lines a read prints: warnings of the header check, then, for a refusal, one error line
// ending in read_bitmap's own.
bool only_warnings(const std::string& printed) {
    // Accepts any number of warning lines, including none, so empty output matches.
    return std::regex_match(printed, std::regex("(warning: [^\n]+\n)*"));
}
bool warnings_then_refusal(const std::string& printed) {
    // At most one check_bitmap_header error may come before the final read_bitmap line.
    return std::regex_match(printed, std::regex("(warning: [^\n]+\n)*"
                                                "(error: check_bitmap_header\\(\\) - [^\n]+\n)?"
                                                "error: read_bitmap\\(\\) - [^\n]+\n"));
}

// The sweep the PNG reader has too: every shorter file, and every byte changed, each either a
// picture or a refusal with its lines, never more memory read or written than the file holds
// (the sanitized build checks that).
TEST(ReadBitmap, EveryShorterFileAndEveryChangedByteIsAPictureOrARefusal) {
    for (const int bit_count : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bit_count);
        const uint32_t width = 5, height = 3;
        const std::vector<uint8_t> good =
            reference_bmp(reference_header(width, height, bit_count),
                          bit_count <= 8 ? sample_palette(bit_count) : std::vector<palette_entry>{},
                          sample_pixels(width, height, bit_count, 7));
        // Every prefix, from empty up to one byte short, must be refused with bitmap_failed: no
        // truncated file yields a picture.
        for (size_t length = 0; length < good.size(); ++length) {
            SCOPED_TRACE("length " + std::to_string(length));
            read_outcome read;
            read_bytes(std::vector<uint8_t>(good.begin(), good.begin() + length), &read);
            EXPECT_EQ(read.result, bitmap_failed);
            EXPECT_TRUE(warnings_then_refusal(read.printed)) << read.printed;
        }
        int pictures = 0;
        int refusals = 0;
        for (size_t i = 0; i < good.size(); ++i) {
            SCOPED_TRACE("byte " + std::to_string(i));
            std::vector<uint8_t> changed = good;
            // XOR with 0xA5 flips bits 7, 5, 2 and 0, so the byte always changes.
            changed[i] ^= 0xA5;
            read_outcome read;
            read_bytes(changed, &read);
            if (read.result == 0) {
                ++pictures;
                EXPECT_TRUE(only_warnings(read.printed)) << read.printed;
                ASSERT_NE(read.pixels, nullptr);
                // A picture read is one the header describes, whose rows the file held.
                const uint64_t rows =
                    uint64_t{read.header.height} * static_cast<uint64_t>(bitmap_row_size(
                                                       read.header.width, read.header.bit_count));
                EXPECT_LE(read.header.data_offset + rows, changed.size());
            } else {
                ++refusals;
                // A refusal may also report that memory ran out, since a changed byte can claim a
                // very large picture.
                EXPECT_TRUE(read.result == bitmap_failed || read.result == bitmap_memory_exhausted)
                    << read.result;
                EXPECT_TRUE(warnings_then_refusal(read.printed)) << read.printed;
            }
        }
        // A changed pixel or palette byte still reads; a changed signature does not.
        EXPECT_GT(pictures, 0);
        EXPECT_GT(refusals, 0);
    }
}

TEST(ReadBitmapHeader, RefusesShortOrUnsignedFilesSilently) {
    struct header_case {
        std::vector<uint8_t> file;
        int result;
    };
    // 53 bytes are too short for a header, 54 zero bytes lack the signature, and a valid 1 x 1
    // header reads.
    const header_case cases[] = {
        {std::vector<uint8_t>(53, 'B'), -1},
        {std::vector<uint8_t>(54, 0), -1},
        {reference_header_bytes(reference_header(1, 1, 24)), 0},
    };
    for (const header_case& c : cases) {
        const scoped_file stream = stream_with_bytes(c.file);
        bitmap_header header{};
        int result = 1;
        const std::string printed =
            capture_stdout([&] { result = read_bitmap_header(stream.get(), &header); });
        EXPECT_EQ(result, c.result) << c.file.size();
        // read_bitmap_header prints nothing in any case; the refusal line comes from read_bitmap.
        EXPECT_EQ(printed, "");
    }
}

TEST(ReadPalette, CopiesEntriesUnchangedAndRefusesBadCounts) {
    const std::vector<palette_entry> palette = sample_palette(4);
    std::vector<uint8_t> bytes;
    for (const palette_entry& e : palette)
        bytes.insert(bytes.end(), {e.blue, e.green, e.red, e.reserved});
    const scoped_file stream = stream_with_bytes(bytes);
    palette_entry read[256] = {};
    // Counts of 0 and 257 are refused before any read, as the position that stays 0 shows.
    EXPECT_EQ(read_palette(stream.get(), read, 0), -1);
    EXPECT_EQ(read_palette(stream.get(), read, 257), -1);
    EXPECT_EQ(ftell(stream.get()), 0);
    EXPECT_EQ(read_palette(stream.get(), read, 16), 0);
    EXPECT_EQ(std::memcmp(read, palette.data(), 64), 0);
    // The stream now sits at its end, so even one more entry cannot be read.
    EXPECT_EQ(read_palette(stream.get(), read, 1), -1);
}

}  // namespace
