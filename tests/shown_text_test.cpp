// Values echoed in messages: control bytes and bytes that are not valid UTF-8 become '?', valid
// UTF-8 stays, and a long value is cut after 200 bytes and followed by "...".
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(ShownText, ControlBytesAndBadUtf8BecomeQuestionMarks) {
    const std::string japanese = "\u5730\u56f3";  // two characters of three bytes
    struct text_case {
        std::string value;
        std::string shown;
    };
    const text_case cases[] = {
        {"u2.Legends.bmp", "u2.Legends.bmp"},
        {"", ""},
        {"a b~!'\"\\", "a b~!'\"\\"},
        {"4\n", "4?"},
        {"\x1b[2J\x7f\t\r", "?[2J???"},
        {japanese + "/out", japanese + "/out"},
        {"\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80"},  // e acute, an emoji
        {"\xff.bmp", "?.bmp"},
        {"\x80\xbf", "??"},            // continuation bytes alone
        {"\xc0\x80", "??"},            // an overlong form
        {"\xe0\x80\x80", "???"},       // another
        {"\xed\xa0\x80", "???"},       // a surrogate
        {"\xf4\x90\x80\x80", "????"},  // beyond U+10FFFF
        {"\xe5\x9c", "??"},            // a character cut short
        {"\xe5\x9c" + japanese, "??" + japanese},
        {std::string(200, 'x'), std::string(200, 'x')},
        {std::string(201, 'x'), std::string(200, 'x') + "..."},
        {std::string(100000, '7'), std::string(200, '7') + "..."},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        EXPECT_EQ(shown_text(c.value.c_str()), c.shown);
    }
    // 66 characters of three bytes are 198 bytes; the 67th would end at byte 201.
    std::string long_japanese;
    for (int i = 0; i < 70; ++i) long_japanese += "\u5730";
    EXPECT_EQ(shown_text(long_japanese.c_str()), long_japanese.substr(0, 66 * 3) + "...");
}

TEST(ShownText, FourValuesInOneMessage) {
    const std::string line =
        std::string(shown_text("a\n")) + shown_text("b") + shown_text("c\t") + shown_text("d");
    EXPECT_EQ(line, "a?bc?d");
}

// The program's lines with such values: each stays one line, printable values as given.
TEST(ShownText, TheRunsLinesShowValuesSafely) {
    scratch_dir dir;
    const std::string folder = "\u5730\u56f3";
    struct run_case {
        std::vector<std::string> arguments;
        std::string output;
    };
    const run_case cases[] = {
        {{"--scale", "4\n"}, "error: illegal scale '4?'\n"},
        {{"--scale", "\x1b[31m"}, "error: illegal scale '?[31m'\n"},
        {{"--header-size", std::string(100000, 'x')},
         "error: illegal header size '" + std::string(200, 'x') + "...'\n"},
        {{"-d", folder + "/game.fdi", "--list"},
         "open error '" + folder + "/game.fdi'\nerror: read disk image '" + folder +
             "/game.fdi'\n"},
        {{"-d", "game.fdi", "-s", folder + "/shapes\xff.bmp"},
         "error: open '" + folder + "/shapes?.bmp'\nerror: read shape bitmap '" + folder +
             "/shapes?.bmp'\n"},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.output.substr(0, 60));
        const command_result result = run_vornakest(c.arguments, dir.path());
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 1);
    }
}

}  // namespace
