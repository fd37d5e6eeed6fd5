// The shared BMP corpus: accepted files read to the listed pixel and palette hashes,
// refused files fail with the message of their first failing check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bmp_fixtures.h"
#include "platform/scoped_file.h"
#include "sha256.h"
#include "test_support.h"

namespace {

// Splits a line at each tab and keeps empty fields between tabs. A trailing empty field is
// dropped, because getline fails when nothing is left to read. So "a\tb\t" gives two fields and an
// empty line gives none.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    return fields;
}

// The line that names the first failing check of a refused file.
const std::map<std::string, std::string> message_by_reason = {
    {"bad-signature", "error: read_bitmap() - can't read bitmap header\n"},
    {"header-not-v3",
     "error: check_bitmap_header() - not supported header type - support only Windows V3\n"},
    {"planes", "error: read_bitmap() - can't read bitmap header\n"},
    {"compression", "error: check_bitmap_header() - not support compression\n"},
    {"bitcount", "error: check_bitmap_header() - unknown bit count\n"},
    {"offset", "error: check_bitmap_header() - offset size 0x"},
    {"datasize", "error: check_bitmap_header() - data length 0x"},
    {"filesize-short", "error: check_bitmap_header() - file length 0x"},
    {"top-down", "error: check_bitmap_header() - not support top-down bitmap\n"},
    {"size-overflow", "error: check_bitmap_header() - bitmap size 0x"},
    {"truncated-palette", "error: read_bitmap() - can't read palette\n"},
    {"truncated-data", "error: read_bitmap() - can't read bitmap data\n"},
};

// Text each named warning prints. Entries ending in "0x" are prefixes, because the printed line
// goes on with hex numbers; they are matched with find anywhere in the output.
const std::map<std::string, std::string> message_by_warning = {
    {"datasize-zero", "warning: check_bitmap_header() - data length is 0 ... corrected: 0x"},
    {"filesize-zero", "warning: check_bitmap_header() - file length is 0\n"},
    {"filesize-larger", "warning: check_bitmap_header() - file length 0x"},
};

// Reads every row of the manifest, feeds its file to read_bitmap, and checks the verdict, hashes
// and messages. The test fails if the manifest held no accepted or no refused file.
TEST(BitmapCorpus, AcceptedFilesMatchTheirHashesAndRefusedFilesFailCleanly) {
    const std::string testdata = shared_testdata_dir();
    // A missing corpus skips the test instead of failing it, so builds without the shared data
    // still pass.
    if (testdata.empty())
        GTEST_SKIP() << "no shared test corpus";
    const std::string folder = testdata + "/bmp/";
    std::ifstream manifest(folder + "manifest.tsv");
    ASSERT_TRUE(manifest) << "manifest.tsv missing";

    std::string line;
    // The first line is the header row. Columns are looked up by name, so the manifest may order
    // them freely.
    std::getline(manifest, line);
    const std::vector<std::string> columns = split_tabs(line);
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < columns.size(); ++i) column[columns[i]] = i;
    // All six columns must be present, or the test stops before any row is read.
    for (const char* name :
         {"path", "verdict", "reason", "warnings", "pixels_sha256", "palette_sha256"})
        ASSERT_TRUE(column.count(name)) << name;

    int accepted = 0;
    int refused = 0;
    while (std::getline(manifest, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> row = split_tabs(line);
        // The field count must match the header row, or the column indexes would point at the
        // wrong fields. Because split_tabs drops a trailing empty field, a row ending in an empty
        // field fails here.
        ASSERT_EQ(row.size(), columns.size()) << line;
        const std::string& path = row[column["path"]];
        SCOPED_TRACE(path);

        scoped_file stream(fopen((folder + path).c_str(), "rb"));
        ASSERT_NE(stream.get(), nullptr);
        bitmap_header header{};
        palette_entry* palette = nullptr;
        uint8_t* pixels = nullptr;
        int result = 0;
        // The last argument 0 has read_bitmap read the header itself. stdout is captured so its
        // warning and error lines can be checked.
        const std::string printed = capture_stdout(
            [&] { result = read_bitmap(stream.get(), &header, &palette, &pixels, 0); });

        // "-" means no warnings; otherwise the names are comma-separated. Each name must be a key
        // of message_by_warning, or at() throws.
        const std::string& warnings = row[column["warnings"]];
        if (warnings != "-") {
            std::stringstream list(warnings);
            std::string warning;
            while (std::getline(list, warning, ',')) {
                EXPECT_NE(printed.find(message_by_warning.at(warning)), std::string::npos)
                    << warning << "\n"
                    << printed;
            }
        }

        if (row[column["verdict"]] == "accept") {
            ++accepted;
            EXPECT_EQ(result, 0) << printed;
            if (result == 0) {
                // One byte per pixel up to 8 bits, otherwise whole bytes per pixel. For example,
                // 10 x 10 at 4 bits gives 1 * 10 * 10 = 100 bytes, and at 24 bits gives 3 * 10 *
                // 10 = 300.
                const size_t size =
                    static_cast<size_t>((header.bit_count + 7) / 8) * header.width * header.height;
                EXPECT_EQ(sha256_hex(pixels, size), row[column["pixels_sha256"]]);
                // The palette hash covers 2^bit_count entries, for example 16 entries (64 bytes)
                // at 4 bits.
                if (header.bit_count <= 8) {
                    EXPECT_EQ(sha256_hex(reinterpret_cast<const uint8_t*>(palette),
                                         sizeof(palette_entry) << header.bit_count),
                              row[column["palette_sha256"]]);
                }
            }
        } else {
            ++refused;
            EXPECT_LT(result, 0);
            // The reason must be a key of message_by_reason, or at() throws.
            const std::string& expected = message_by_reason.at(row[column["reason"]]);
            // The first line that is not a warning names the failing check.
            size_t start = 0;
            // Skips each leading warning line by jumping past its newline, so start lands on the
            // first error line.
            while (printed.compare(start, 9, "warning: ") == 0)
                start = printed.find('\n', start) + 1;
            EXPECT_EQ(printed.compare(start, expected.size(), expected), 0) << printed;
            // read_bitmap's own line comes last.
            const size_t last_line =
                printed.rfind('\n', printed.size() >= 2 ? printed.size() - 2 : 0);
            const size_t last_start = last_line == std::string::npos ? 0 : last_line + 1;
            // 23 is the length of "error: read_bitmap() - ".
            EXPECT_EQ(printed.compare(last_start, 23, "error: read_bitmap() - "), 0) << printed;
        }
        // Both buffers were allocated by read_bitmap, or are still null after a refusal; free does
        // nothing on null.
        free(palette);
        free(pixels);
    }
    // Guards against a manifest whose rows all share one verdict, which would leave half the
    // checks unexercised.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
