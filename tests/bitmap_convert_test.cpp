// Conversion of pixel buffers between bit counts by nearest palette colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/convert.h"
#include "bmp_fixtures.h"

namespace {

// Palette entries here store blue, green and red in that order, then a fourth byte that the tests
// set to non-zero values elsewhere to show that it never affects the result.
constexpr palette_entry black{0, 0, 0, 0};
constexpr palette_entry white{255, 255, 255, 0};

// Equal blue, green and red make the entry the same colour whatever the byte order; the optional
// fourth byte lets a test mark entries without changing their colour.
palette_entry grey(uint8_t level, uint8_t reserved = 0) {
    return {level, level, level, reserved};
}

// Converts into a new buffer; the result of convert_bit_count lands in *result.
std::vector<uint8_t> converted(int width, int height, int source_bits,
                               const palette_entry* source_palette,
                               const std::vector<uint8_t>& source, int target_bits,
                               const palette_entry* target_palette, int* result) {
    // A null slot makes convert_bit_count allocate the target itself; the copy below is taken and
    // then the allocation is released with free.
    uint8_t* target = nullptr;
    *result = convert_bit_count(width, height, source_bits, source_palette, source.data(),
                                target_bits, target_palette, &target);
    // One byte per pixel for every indexed count (1 and 4 bits are not packed) and whole bytes for
    // the rest: a 16 x 1 picture at 1 bit gives 16 bytes, and a 2 x 1 picture at 24 bits gives 6.
    const size_t size =
        static_cast<size_t>((target_bits + 7) / 8) * static_cast<size_t>(width * height);
    // If no buffer came back, the empty vector makes the comparison with the expected bytes fail
    // instead of reading through null.
    std::vector<uint8_t> bytes =
        target != nullptr ? std::vector<uint8_t>(target, target + size) : std::vector<uint8_t>{};
    free(target);
    return bytes;
}

TEST(NearestPaletteIndex, SquaredDistanceLowestIndexOnATie) {
    const palette_entry black_white[] = {black, white};
    // Entries 1 and 2 are the same grey, to test ties, and entry 3 is pure red, because 255 sits
    // in its third byte.
    const palette_entry greys[] = {black, grey(20), grey(20), {0, 0, 255, 0}};
    struct nearest_case {
        int red, green, blue;
        const palette_entry* palette;
        int count;
        int index;
    };
    // Distances are squared sums over the three channels: 128 grey is 3 * 127^2 = 48387 from white
    // and 3 * 128^2 = 49152 from black, so it takes index 1, and 127 grey goes the other way; a
    // count of 0 or -1 gives index 0.
    const nearest_case cases[] = {
        {128, 128, 128, black_white, 2, 1}, {127, 127, 127, black_white, 2, 0},
        {10, 10, 10, greys, 4, 0},  // as far from black as from grey 20
        {20, 20, 20, greys, 4, 1},  // equal to entries 1 and 2
        {15, 15, 15, greys, 4, 1},  // nearer to the greys, the first of them wins
        {250, 0, 0, greys, 4, 3},   // red lies in the third byte of an entry
        {0, 0, 250, greys, 4, 1},   // blue is not red
        {255, 255, 255, greys, 0, 0},       {255, 255, 255, greys, -1, 0},
    };
    for (const nearest_case& c : cases) {
        EXPECT_EQ(nearest_palette_index(c.red, c.green, c.blue, c.palette, c.count), c.index)
            << c.red << "," << c.green << "," << c.blue << " of " << c.count;
    }
}

TEST(ConvertBitCount, EveryRowOfTheConversionTable) {
    // Indices 0-7 black, 8-15 white, as a shape sheet's palette becomes a mask.
    std::vector<palette_entry> halves(16, black);
    // The white half carries a fourth byte of 0x44, which must not pull any colour away from it.
    for (int i = 8; i < 16; ++i) halves[i] = grey(255, 0x44);
    const palette_entry black_white[] = {black, white};
    const palette_entry coloured[] = {{7, 128, 255, 0x99}, {0x10, 0x20, 0x30, 0x40}};
    // Only the first five entries are given, and the other eleven are zero, so they are copies of
    // black at index 0 and can never win a tie against it.
    const palette_entry targets4[16] = {
        black, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, white};

    struct conversion_case {
        const char* name;
        int width, height, source_bits;
        const palette_entry* source_palette;
        std::vector<uint8_t> source;
        int target_bits;
        const palette_entry* target_palette;
        std::vector<uint8_t> target;
    };
    std::vector<uint8_t> all16;
    for (uint8_t i = 0; i < 16; ++i) all16.push_back(i);
    // For 16 bits each channel is cut to 5 bits, with red at bit 10: the entry 7,128,255 becomes
    // blue 0, green 16, red 31, which is 0x7E00, stored low byte first as 00 7E.
    const conversion_case cases[] = {
        {"4 to 1 bit through the table",
         16,
         1,
         4,
         halves.data(),
         all16,
         1,
         black_white,
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"1 to 1 bit, both palettes built in", 2, 1, 1, nullptr, {0, 1}, 1, nullptr, {0, 1}},
        {"1 to 4 bits, nearest entries",
         2,
         2,
         1,
         coloured,
         {0, 1, 1, 0},
         4,
         targets4,
         {1, 0, 0, 1}},
        {"indexed to 16 bits", 2, 1, 1, coloured, {0, 1}, 16, nullptr, {0x00, 0x7E, 0x82, 0x18}},
        {"indexed to 24 bits",
         2,
         1,
         1,
         coloured,
         {1, 0},
         24,
         nullptr,
         {0x10, 0x20, 0x30, 7, 128, 255}},
        {"indexed to 32 bits, fourth byte 0",
         2,
         1,
         1,
         coloured,
         {1, 0},
         32,
         nullptr,
         {0x10, 0x20, 0x30, 0, 7, 128, 255, 0}},
        // 0x7C00 is red 31, 0x03E0 green 31, 0x001F blue 31, 0x0C63 grey 3 (widened to 24).
        {"16 bits to indexed, widened",
         4,
         1,
         16,
         nullptr,
         {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x63, 0x0C},
         4,
         targets4,
         {1, 2, 3, 0}},
        {"24 bits to indexed",
         3,
         1,
         24,
         nullptr,
         {0, 0, 200, 128, 128, 128, 127, 127, 127},
         1,
         nullptr,
         {0, 1, 0}},
        {"32 bits to indexed, fourth byte skipped",
         2,
         1,
         32,
         nullptr,
         {0, 0, 0, 255, 255, 255, 255, 0},
         1,
         nullptr,
         {0, 1}},
        {"16 to 16 bits copies, bit 15 kept",
         2,
         1,
         16,
         nullptr,
         {0x01, 0x80, 0xFF, 0xFF},
         16,
         nullptr,
         {0x01, 0x80, 0xFF, 0xFF}},
        {"24 to 24 bits copies",
         2,
         1,
         24,
         nullptr,
         {1, 2, 3, 4, 5, 6},
         24,
         nullptr,
         {1, 2, 3, 4, 5, 6}},
        {"32 to 32 bits copies, fourth byte kept",
         1,
         2,
         32,
         nullptr,
         {1, 2, 3, 4, 5, 6, 7, 8},
         32,
         nullptr,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        // 0x7E01: blue 1, green 16, red 31; 0x8000 sets only the ignored bit 15.
        {"16 to 24 bits widens 0 1 16 31",
         3,
         1,
         16,
         nullptr,
         {0xFF, 0x7F, 0x00, 0x80, 0x01, 0x7E},
         24,
         nullptr,
         {255, 255, 255, 0, 0, 0, 8, 132, 255}},
        {"16 to 32 bits", 1, 1, 16, nullptr, {0x01, 0x7E}, 32, nullptr, {8, 132, 255, 0}},
        {"24 to 16 bits narrows",
         2,
         1,
         24,
         nullptr,
         {255, 128, 7, 8, 7, 248},
         16,
         nullptr,
         {0x1F, 0x02, 0x01, 0x7C}},
        {"32 to 16 bits, fourth byte skipped",
         1,
         1,
         32,
         nullptr,
         {255, 128, 7, 0xFF},
         16,
         nullptr,
         {0x1F, 0x02}},
        {"24 to 32 bits appends 0",
         2,
         1,
         24,
         nullptr,
         {1, 2, 3, 4, 5, 6},
         32,
         nullptr,
         {1, 2, 3, 0, 4, 5, 6, 0}},
        {"32 to 24 bits drops the fourth byte",
         2,
         1,
         32,
         nullptr,
         {1, 2, 3, 9, 4, 5, 6, 9},
         24,
         nullptr,
         {1, 2, 3, 4, 5, 6}},
        // Bytes above the palette's entries are read as the BMP writer stores them.
        {"1-bit bytes above 1 count as index 1",
         3,
         1,
         1,
         coloured,
         {0, 2, 0xFF},
         24,
         nullptr,
         {7, 128, 255, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
        {"4-bit bytes keep their low nibble",
         2,
         1,
         4,
         halves.data(),
         {0x1A, 0xF3},
         1,
         nullptr,
         {1, 0}},
    };
    // Each case names itself in the failure message, so a broken row of the table can be found
    // without stepping through the loop.
    for (const conversion_case& c : cases) {
        int result = 1;
        const std::vector<uint8_t> target =
            converted(c.width, c.height, c.source_bits, c.source_palette, c.source, c.target_bits,
                      c.target_palette, &result);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
    }
}

TEST(ConvertBitCount, FailuresLeaveTheTargetAllocatedAndZeroed) {
    // Twelve bytes are enough for the largest source read here, a 2 x 2 picture at 24 bits.
    const std::vector<uint8_t> source(12, 3);
    struct failure_case {
        const char* name;
        int source_bits;
        int target_bits;
        const palette_entry* target_palette;
        size_t target_size;
    };
    const palette_entry black_white[] = {black, white};
    // The target sizes follow the rounding up to whole bytes: 1 and 8 bits take 4 bytes for 2 x 2
    // pixels, 24 bits take 12, and a 12-bit target counts as 2 bytes per pixel, which gives 8.
    const failure_case cases[] = {
        {"4 bits without a source palette", 4, 1, black_white, 4},
        {"8 bits without a source palette", 8, 24, nullptr, 12},
        {"8-bit target without a palette", 24, 8, nullptr, 4},
        {"source bit count 2", 2, 24, nullptr, 12},
        {"target bit count 12", 24, 12, nullptr, 8},
    };
    for (const failure_case& c : cases) {
        // A slot holding null receives a zeroed buffer that stays with the caller.
        uint8_t* target = nullptr;
        EXPECT_EQ(convert_bit_count(2, 2, c.source_bits, nullptr, source.data(), c.target_bits,
                                    c.target_palette, &target),
                  -1)
            << c.name;
        // Even a refused conversion hands back an allocated buffer when the slot was null, so the
        // caller must free it on failure as well.
        ASSERT_NE(target, nullptr) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(target, target + c.target_size),
                  std::vector<uint8_t>(c.target_size, 0))
            << c.name;
        free(target);

        // A caller's buffer is cleared for the target size, and no further.
        std::vector<uint8_t> buffer(c.target_size + 2, 0xAB);
        uint8_t* slot = buffer.data();
        EXPECT_EQ(convert_bit_count(2, 2, c.source_bits, nullptr, source.data(), c.target_bits,
                                    c.target_palette, &slot),
                  -1);
        // A caller's buffer is written in place; the slot is not replaced with a new allocation.
        EXPECT_EQ(slot, buffer.data());
        std::vector<uint8_t> expected(c.target_size, 0);
        expected.insert(expected.end(), {0xAB, 0xAB});
        EXPECT_EQ(buffer, expected) << c.name;
    }
}

TEST(ConvertBitCount, RefusalsBeforeAnyAllocation) {
    const std::vector<uint8_t> source(16, 1);
    uint8_t* target = nullptr;
    // A null source and a null slot are both refused.
    EXPECT_EQ(convert_bit_count(2, 2, 24, nullptr, nullptr, 24, nullptr, &target), -1);
    EXPECT_EQ(convert_bit_count(2, 2, 24, nullptr, source.data(), 24, nullptr, nullptr), -1);
    struct size_case {
        int width, height, target_bits;
    };
    // The sizes are negative sides, products beyond int (65536^2 is 2^32, and 46341^2 is
    // 2147488281), a pixel count that fits but whose 3-byte total of 2.7 billion does not, and a
    // negative bit count.
    for (const size_case& c :
         {size_case{-1, 2, 8}, size_case{2, -1, 8}, size_case{65536, 65536, 1},
          size_case{46341, 46341, 1}, size_case{30000, 30000, 24}, size_case{2, 2, -100}}) {
        // The source and its palette are valid, so each of these refusals comes from the size or
        // the target bit count alone.
        EXPECT_EQ(convert_bit_count(c.width, c.height, 8, sample_palette(8).data(), source.data(),
                                    c.target_bits, nullptr, &target),
                  -1)
            << c.width << " x " << c.height << " at " << c.target_bits;
    }
    // The target stays null after all these calls, which shows that none of them allocated before
    // refusing.
    EXPECT_EQ(target, nullptr);

    // A caller's buffer is left alone when the size is refused.
    std::vector<uint8_t> buffer(4, 0xAB);
    uint8_t* slot = buffer.data();
    EXPECT_EQ(convert_bit_count(-2, -2, 24, nullptr, source.data(), 24, nullptr, &slot), -1);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4, 0xAB));

    // An empty picture converts to an empty buffer.
    EXPECT_EQ(convert_bit_count(0, 5, 24, nullptr, source.data(), 1, nullptr, &target), 0);
    EXPECT_NE(target, nullptr);
    free(target);
}

}  // namespace
