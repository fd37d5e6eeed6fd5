// The BMP writer: header fields, exact file bytes, and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "bytes/little_endian.h"
#include "platform/scoped_file.h"

namespace {

// store_le32 and store_le16 each return the byte just past what they wrote, so the calls chain
// across the buffer. store_le16 keeps only the low 16 bits of 0xABCDEF, which gives EF CD. The
// loaders report the same next position through their second argument, and that argument may be
// null. The all-ones case checks that the top byte comes back as 0xFF, not sign-extended.
TEST(BitmapBytes, LittleEndianHelpersWalkABuffer) {
    uint8_t bytes[6] = {};
    uint8_t* end = store_le16(store_le32(bytes, 0x12345678), 0xABCDEF);
    EXPECT_EQ(end, bytes + 6);
    const std::vector<uint8_t> expected = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), expected);

    const uint8_t* cursor = bytes;
    EXPECT_EQ(load_le32(cursor, &cursor), 0x12345678u);
    EXPECT_EQ(load_le16(cursor, &cursor), 0xCDEF);
    EXPECT_EQ(cursor, bytes + 6);
    const uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(load_le32(high, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(load_le16(high, nullptr), 65535);
}

TEST(BitmapRowSize, AgreesWithTheTextbookFormula) {
    // Every supported bit count is checked at every width from 0 to 70. That covers several rounds
    // of the 4-byte row alignment, including width 0.
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        for (int32_t width = 0; width <= 70; ++width) {
            EXPECT_EQ(
                bitmap_row_size(width, bit_count),
                static_cast<int32_t>(reference_row_bytes(static_cast<uint32_t>(width), bit_count)))
                << "width " << width << " bits " << bit_count;
        }
    }
    // Any bit count outside the six supported ones makes bitmap_row_size return -1, whatever the
    // width. This includes 0, negative values and counts above 32.
    for (int bit_count : {0, 2, 3, 5, 7, 12, 15, 17, 31, 33, 64, -1})
        EXPECT_EQ(bitmap_row_size(10, bit_count), -1) << bit_count;
}

TEST(MakeBitmapHeader, FillsOffsetsAndLengths) {
    struct triple_case {
        uint32_t width, height;
        uint16_t bit_count;
        uint32_t data_offset, data_size, file_size;
    };
    // The offsets are 54 header bytes plus 4 bytes per palette entry: 2, 16 or 256 entries at 1, 4
    // or 8 bits, and none above 8 bits. At 4 bits, 54 + 16*4 = 118. Ten pixels take 5 bytes,
    // padded to 8, and two rows give 16, so the file is 118 + 16 = 134. The 2048 by 2048 case
    // gives 1024 bytes per row times 2048 rows.
    const triple_case cases[] = {
        {2048, 2048, 4, 118, 2097152, 2097270},
        {10, 2, 1, 62, 8, 70},
        {10, 2, 4, 118, 16, 134},
        {10, 2, 8, 1078, 24, 1102},
        {10, 2, 16, 54, 40, 94},
        {10, 2, 24, 54, 64, 118},
        {10, 2, 32, 54, 80, 134},
    };
    for (const triple_case& c : cases) {
        bitmap_header header;
        // The 0xEE fill makes any field that make_bitmap_header leaves unset show up in the memcmp
        // against the reference header.
        std::memset(&header, 0xEE, sizeof header);
        ASSERT_EQ(make_bitmap_header(&header, c.width, c.height, c.bit_count), 0);
        EXPECT_EQ(header.data_offset, c.data_offset) << c.bit_count;
        EXPECT_EQ(header.data_size, c.data_size) << c.bit_count;
        EXPECT_EQ(header.file_size, c.file_size) << c.bit_count;
        bitmap_header expected = reference_header(c.width, c.height, c.bit_count);
        EXPECT_EQ(std::memcmp(&header, &expected, sizeof header), 0)
            << "other fields, bits " << c.bit_count;
    }

    bitmap_header header{};
    header.file_size = 7;
    header.data_offset = 8;
    header.data_size = 9;
    // A bit count of 2 is refused. The preset 7, 8 and 9 show that the header is left untouched,
    // with no partial fill.
    EXPECT_EQ(make_bitmap_header(&header, 10, 2, 2), -1);
    EXPECT_EQ(header.file_size, 7u);
    EXPECT_EQ(header.data_offset, 8u);
    EXPECT_EQ(header.data_size, 9u);
}

// Writes a picture made by make_bitmap_header and returns the file's bytes.
std::vector<uint8_t> written_file(uint32_t width, uint32_t height, int bit_count,
                                  const palette_entry* palette,
                                  const std::vector<uint8_t>& pixels) {
    bitmap_header header;
    EXPECT_EQ(make_bitmap_header(&header, width, height, static_cast<uint16_t>(bit_count)), 0);
    // result starts at 1, so a write that never stores a status fails the check that follows.
    int result = 1;
    std::vector<uint8_t> bytes = write_bitmap_bytes(header, palette, pixels.data(), &result);
    EXPECT_EQ(result, 0);
    // The byte count must equal the header's file_size, so the data written agrees with what the
    // header declares.
    EXPECT_EQ(bytes.size(), header.file_size);
    return bytes;
}

TEST(WriteBitmap, PixelRowsHaveTheExactLayout) {
    struct layout_case {
        const char* name;
        uint32_t width, height;
        int bit_count;
        std::vector<uint8_t> pixels;  // top row first
        std::vector<uint8_t> data;    // file rows, bottom row first, padding included
    };
    // In the first case the top row {1,0,0,0,0,0,0,0xFF,1} packs MSB first to 0x81 0x80, since any
    // nonzero byte counts as a set bit. The bottom row packs to 0x55 0x00, and each row pads from
    // 2 bytes to 4. In the 4-bit case the top row's low nibbles A, 2 and F give 0xA2 0xF0.
    const layout_case cases[] = {
        {"1 bit, width 9: second byte carries pixel 8 in bit 7; 0x01 and 0xFF both set",
         9,
         2,
         1,
         {1, 0, 0, 0, 0, 0, 0, 0xFF, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
         {0x55, 0x00, 0, 0, 0x81, 0x80, 0, 0}},
        {"4 bits, width 3: high nibble first, the odd pixel alone, high bits of bytes ignored",
         3,
         2,
         4,
         {0x1A, 0x02, 0x0F, 0x03, 0x04, 0x05},
         {0x34, 0x50, 0, 0, 0xA2, 0xF0, 0, 0}},
        {"8 bits, width 3: one padding byte",
         3,
         2,
         8,
         {1, 2, 3, 4, 5, 6},
         {4, 5, 6, 0, 1, 2, 3, 0}},
        {"16 bits, width 1: two pixel bytes and two padding bytes",
         1,
         2,
         16,
         {0x11, 0x22, 0x33, 0x44},
         {0x33, 0x44, 0, 0, 0x11, 0x22, 0, 0}},
        {"24 bits, width 1: three pixel bytes and one padding byte",
         1,
         2,
         24,
         {1, 2, 3, 4, 5, 6},
         {4, 5, 6, 0, 1, 2, 3, 0}},
        {"24 bits, width 4: no padding",
         4,
         1,
         24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"32 bits, width 1: never padded, fourth byte kept",
         1,
         2,
         32,
         {1, 2, 3, 0xFF, 5, 6, 7, 0x80},
         {5, 6, 7, 0x80, 1, 2, 3, 0xFF}},
    };
    for (const layout_case& c : cases) {
        // Above 8 bits a one-bit palette is still passed, but the expected bytes contain no
        // palette. This shows that the writer ignores the palette there.
        const std::vector<palette_entry> palette =
            sample_palette(c.bit_count <= 8 ? c.bit_count : 1);
        const std::vector<uint8_t> bytes =
            written_file(c.width, c.height, c.bit_count, palette.data(), c.pixels);
        bitmap_header header;
        make_bitmap_header(&header, c.width, c.height, static_cast<uint16_t>(c.bit_count));
        std::vector<uint8_t> expected = reference_header_bytes(header);
        // Palette entries go out in blue, green, red, reserved order, 4 bytes each, right after
        // the 54-byte header.
        if (c.bit_count <= 8)
            for (const palette_entry& e : palette)
                expected.insert(expected.end(), {e.blue, e.green, e.red, e.reserved});
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(bytes, expected) << c.name;
    }
}

TEST(WriteBitmap, MatchesTheReferenceEncoderAtEveryBitCountAndAwkwardWidth) {
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        const std::vector<palette_entry> palette =
            bit_count <= 8 ? sample_palette(bit_count) : std::vector<palette_entry>{};
        // Widths around the 32 pixels that 4-bit rows pack at a time, and below.
        for (uint32_t width : {1u, 3u, 9u, 10u, 31u, 32u, 33u, 64u, 95u}) {
            // Five rows make an odd count, so the bottom-up row order cannot line up by accident.
            const uint32_t height = 5;
            // Whole random bytes at 1 and 4 bits: what counts is nonzero, or the low nibble.
            const std::vector<uint8_t> pixels =
                sample_pixels(width, height, bit_count < 8 ? 8 : bit_count, width);
            const std::vector<uint8_t> bytes =
                written_file(width, height, bit_count, palette.data(), pixels);
            EXPECT_EQ(bytes,
                      reference_bmp(reference_header(width, height, bit_count), palette, pixels))
                << "bits " << bit_count << " width " << width;
        }
    }
}

// Pictures of a block (64 KiB) and more, on a file and on a stream in memory, must give the
// reference bytes, also when the stream does not start at offset 0, and must leave the
// stream at the end of the picture.
struct large_case {
    int bit_count;
    uint32_t width, height;
    const char* what;
};
// The 4-bit case of width 140001 needs 70001 bytes per row, padded to 70004. A single row is then
// larger than a 65536-byte block.
const large_case large_cases[] = {
    {4, 700, 211, "packed rows in several blocks and a remainder"},
    {1, 3001, 200, "1-bit rows with padding"},
    {4, 140001, 2, "a 4-bit row longer than a block"},
    {8, 30, 3000, "8-bit rows with padding"},
    {16, 333, 300, "16-bit rows with padding"},
    {24, 700, 211, "24-bit rows without padding"},
    {24, 701, 211, "24-bit rows with padding"},
    {32, 40, 2000, "32-bit rows, many of them"},
};

std::vector<uint8_t> expected_file(const large_case& c, const std::vector<palette_entry>& palette,
                                   const std::vector<uint8_t>& pixels) {
    // The palette is dropped above 8 bits, matching the writer, which writes none there.
    return reference_bmp(reference_header(c.width, c.height, c.bit_count),
                         c.bit_count <= 8 ? palette : std::vector<palette_entry>{}, pixels);
}

TEST(WriteBitmap, LargePicturesOnAFileMatchTheReferenceAndLeaveTheStreamAtTheEnd) {
    for (const large_case& c : large_cases) {
        const std::vector<palette_entry> palette =
            sample_palette(c.bit_count <= 8 ? c.bit_count : 1);
        const std::vector<uint8_t> pixels =
            sample_pixels(c.width, c.height, c.bit_count < 8 ? 8 : c.bit_count, 9);
        const bitmap_header header = reference_header(c.width, c.height, c.bit_count);
        // tmpfile gives a real file that can be read back after writing. scoped_file closes it
        // when the iteration ends.
        const scoped_file stream(tmpfile());
        ASSERT_NE(stream.get(), nullptr);
        // Something before the picture: the picture must start where the stream stands.
        ASSERT_EQ(fwrite("xyz", 1, 3, stream.get()), 3u);
        EXPECT_EQ(write_bitmap(stream.get(), &header, palette.data(), pixels.data()), 0) << c.what;
        // The stream must sit exactly file_size bytes past the three leading bytes. Writing stops
        // at the picture's end and does not seek back to rewrite anything.
        EXPECT_EQ(ftell(stream.get()), 3 + static_cast<long>(header.file_size)) << c.what;
        // This byte must land right after the picture. That shows the stream is still usable and
        // correctly placed after write_bitmap returns.
        EXPECT_EQ(fputc('!', stream.get()), '!');
        std::vector<uint8_t> expected = {'x', 'y', 'z'};
        const std::vector<uint8_t> picture = expected_file(c, palette, pixels);
        expected.insert(expected.end(), picture.begin(), picture.end());
        expected.push_back('!');
        EXPECT_EQ(stream_contents(stream.get()), expected) << c.what;
    }
}

TEST(WriteBitmap, LargePicturesOnAStreamInMemoryMatchTheReference) {
    for (const large_case& c : large_cases) {
        const std::vector<palette_entry> palette =
            sample_palette(c.bit_count <= 8 ? c.bit_count : 1);
        const std::vector<uint8_t> pixels =
            sample_pixels(c.width, c.height, c.bit_count < 8 ? 8 : c.bit_count, 9);
        const bitmap_header header = reference_header(c.width, c.height, c.bit_count);
        std::vector<char> storage(header.file_size + 1);  // room for the terminating zero
        // In "wb" mode fmemopen starts empty and keeps a zero after the last byte written. The
        // extra byte holds it, so the picture itself is not cut short.
        scoped_file stream(fmemopen(storage.data(), storage.size(), "wb"));
        ASSERT_NE(stream.get(), nullptr);
        EXPECT_EQ(write_bitmap(stream.get(), &header, palette.data(), pixels.data()), 0) << c.what;
        // No leading bytes are written here, so the position must equal file_size itself.
        EXPECT_EQ(ftell(stream.get()), static_cast<long>(header.file_size)) << c.what;
        stream.close();  // flushes the last bytes into storage
        // The trailing byte is the terminator, not part of the picture, so it is dropped before
        // comparing.
        EXPECT_EQ(std::vector<uint8_t>(storage.begin(), storage.end() - 1),
                  expected_file(c, palette, pixels))
            << c.what;
    }
}

TEST(WriteBitmap, AWriteCutShortByTheFileSizeLimitFails) {
    // The limit cuts a write short; the next one is refused (EFBIG, with the signal
    // ignored). What went out before the limit is the picture's first bytes.
    const large_case c{24, 700, 211, "24-bit rows"};
    // At 24 bits and width 700, a row is 2100 bytes with no padding. The file is 54 + 2100*211 =
    // 443154 bytes, so a 100001-byte limit falls inside the pixel data.
    const std::vector<uint8_t> pixels = sample_pixels(c.width, c.height, 24, 9);
    const bitmap_header header = reference_header(c.width, c.height, 24);
    const scoped_file stream(tmpfile());
    ASSERT_NE(stream.get(), nullptr);
    constexpr rlim_t limit = 100001;
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // An unprivileged process cannot raise its hard limit above its current value. If the hard
    // limit is already below 100001, the test cannot set its own soft limit and skips.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limit)
        GTEST_SKIP() << "file size limit already lower";
    // Without ignoring SIGXFSZ, passing the limit would end the whole test process instead of
    // making the write return an error.
    const auto saved_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    int result = 0;
    const std::string printed = capture_stdout(
        [&] { result = write_bitmap(stream.get(), &header, nullptr, pixels.data()); });
    // The limit and the handler are restored before any expectation runs, so test output and later
    // tests are not affected by them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed, "error: write_bitmap() - can't write bitmap data\n");
    const std::vector<uint8_t> written = stream_contents(stream.get());
    const std::vector<uint8_t> expected = expected_file(c, {}, pixels);
    // Exactly 100001 bytes reach the file. The write that crosses the limit is cut short at it
    // rather than dropped, and the bytes that are written match the start of the reference file.
    ASSERT_EQ(written.size(), limit);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
}

TEST(WriteBitmap, NullPaletteWritesZeroEntries) {
    const std::vector<uint8_t> pixels = {7, 8};
    // At 8 bits the palette takes 256 entries times 4 bytes, which is 1024 bytes. A null palette
    // still fills those bytes, all with zero. The 2-pixel row pads to 4 bytes.
    const std::vector<uint8_t> bytes = written_file(2, 1, 8, nullptr, pixels);
    ASSERT_EQ(bytes.size(), 1078u + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 1078),
              std::vector<uint8_t>(1024, 0));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1078, bytes.end()),
              (std::vector<uint8_t>{7, 8, 0, 0}));
}

TEST(WriteBitmap, UnsupportedBitCountWritesAndPrintsNothing) {
    bitmap_header header = reference_header(4, 4, 8);
    // The header is built valid and then given an unsupported bit count. write_bitmap must reject
    // it before writing any byte and without printing anything, unlike the failed writes below.
    header.bit_count = 2;
    const std::vector<uint8_t> pixels(64, 1);
    int result = 0;
    std::vector<uint8_t> bytes;
    const std::string printed = capture_stdout(
        [&] { bytes = write_bitmap_bytes(header, nullptr, pixels.data(), &result); });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(printed, "");
}

TEST(WriteBitmap, PaletteCountsOutsideOneTo256AreRefused) {
    const scoped_file stream(tmpfile());
    ASSERT_NE(stream.get(), nullptr);
    const std::vector<palette_entry> palette = sample_palette(8);
    // Counts of 0 and 257 are refused. A count of 3 writes exactly three 4-byte entries taken from
    // the front of the 256-entry array.
    EXPECT_EQ(write_palette(stream.get(), palette.data(), 0), -1);
    EXPECT_EQ(write_palette(stream.get(), palette.data(), 257), -1);
    EXPECT_EQ(write_palette(stream.get(), palette.data(), 3), 0);
    const std::vector<uint8_t> bytes = stream_contents(stream.get());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 255, 1, 0x80, 10, 254, 14, 0x81, 17, 253, 27, 0x82}));
}

// A stream of fixed capacity without buffering: writes beyond it fail at once.
struct small_stream {
    // With buffering off, each fwrite reaches the fixed memory at once. A write past the capacity
    // therefore fails inside the call that made it, not at a later flush.
    explicit small_stream(size_t capacity)
        : storage(capacity), file(fmemopen(storage.data(), storage.size(), "wb")) {
        if (file.get() != nullptr)
            setvbuf(file.get(), nullptr, _IONBF, 0);
    }
    FILE* stream() const { return file.get(); }
    std::vector<char> storage;
    // storage is declared before file, so members are destroyed in reverse order and the stream is
    // closed while its memory still exists.
    scoped_file file;  // closed before the storage it writes into goes
};

TEST(WriteBitmap, EachFailedWriteIsReportedWithItsOwnLine) {
    // At 4 bits, 16 palette entries take 64 bytes. Eight rows of 8 pixels take 4 bytes each, which
    // is 32 bytes, so the total is 150.
    const bitmap_header header = reference_header(8, 8, 4);  // 54 + 64 + 32 bytes
    const std::vector<uint8_t> pixels = sample_pixels(8, 8, 4);
    const std::vector<palette_entry> palette = sample_palette(4);
    struct failure_case {
        size_t capacity;
        std::string printed;
    };
    // 40 is below the 54-byte header, 100 is below the 118 bytes of header plus palette, and 140
    // is below 150. Each capacity makes a different stage fail, and each stage prints its own
    // line.
    const failure_case cases[] = {
        {40, "error: write_bitmap() - can't write bitmap header\n"},
        {100, "error: write_bitmap() - can't write palette\n"},
        {140, "error: write_bitmap() - can't write bitmap data\n"},
    };
    for (const failure_case& c : cases) {
        small_stream sink(c.capacity);
        ASSERT_NE(sink.stream(), nullptr);
        int result = 0;
        const std::string printed = capture_stdout(
            [&] { result = write_bitmap(sink.stream(), &header, palette.data(), pixels.data()); });
        EXPECT_EQ(result, -1) << c.capacity;
        EXPECT_EQ(printed, c.printed);
    }
    // With exactly 150 bytes of room the same picture fits, which shows the limits above are
    // tight.
    small_stream sink(150);
    EXPECT_EQ(write_bitmap(sink.stream(), &header, palette.data(), pixels.data()), 0);
}

TEST(WriteBitmap, AFullDeviceIsDetected) {
    // This first open only checks that the device exists. The temporary is closed at once.
    if (scoped_file(fopen("/dev/full", "wb")).get() == nullptr)
        GTEST_SKIP() << "no /dev/full";

    // A map-sized picture: its blocks are larger than the stream's buffer, so write_bitmap
    // itself sees the failure.
    bitmap_header header;
    ASSERT_EQ(make_bitmap_header(&header, 2048, 2048, 4), 0);
    // At 4 bits the pixel data is 2048 rows of 1024 bytes, 2 MiB in all, so the writes are far
    // larger than any stdio buffer.
    const std::vector<uint8_t> pixels(2048 * 2048, 5);
    scoped_file stream(fopen("/dev/full", "wb"));
    ASSERT_NE(stream.get(), nullptr);
    int result = 0;
    const std::string printed = capture_stdout(
        [&] { result = write_bitmap(stream.get(), &header, nullptr, pixels.data()); });
    // The stream is closed here so the failing device is released before the second part opens it
    // again.
    stream.close();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed, "error: write_bitmap() - can't write bitmap data\n");

    // A tiny picture fits the stream's buffer; the failure shows when it is flushed.
    ASSERT_EQ(make_bitmap_header(&header, 2, 2, 4), 0);
    scoped_file tiny(fopen("/dev/full", "wb"));
    ASSERT_NE(tiny.get(), nullptr);
    // A 2 by 2 picture reuses the large pixel buffer and reads only its first values. Its 54 + 64
    // + 8 bytes fit the buffer, so write_bitmap reports success.
    EXPECT_EQ(write_bitmap(tiny.get(), &header, nullptr, pixels.data()), 0);
    const int flushed = fflush(tiny.get());
    const bool closed = tiny.close();
    // The error can come either from fflush or from close, and the test accepts either one.
    EXPECT_TRUE(flushed != 0 || !closed);
}

}  // namespace
