#include "platform/shown_text.h"

#include <cstring>

namespace {

constexpr size_t shown_buffers = 4;
constexpr char cut_mark[] = "...";

// The length of the valid UTF-8 character that starts at text (no more than left bytes), or 0
// when the bytes there are not one (a stray continuation byte, an overlong form, a surrogate,
// beyond U+10FFFF, or cut short).
size_t utf8_character_length(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

}  // namespace

const char* shown_text(const char* value) {
    thread_local char buffers[shown_buffers][shown_text_limit + sizeof cut_mark];
    thread_local size_t next = 0;
    char* shown = buffers[next];
    next = (next + 1) % shown_buffers;

    const auto* bytes = reinterpret_cast<const unsigned char*>(value);
    const size_t length = std::strlen(value);
    size_t out = 0;
    size_t at = 0;
    while (at < length) {
        const unsigned char byte = bytes[at];
        const size_t character = byte < 0x80 ? 1 : utf8_character_length(bytes + at, length - at);
        const size_t taken = character != 0 ? character : 1;
        if (at + taken > shown_text_limit)
            break;
        if (character == 0 || byte < 0x20 || byte == 0x7F)
            shown[out++] = '?';
        else
            for (size_t i = 0; i < character; ++i) shown[out++] = static_cast<char>(bytes[at + i]);
        at += taken;
    }
    if (at < length) {
        std::memcpy(shown + out, cut_mark, sizeof cut_mark - 1);
        out += sizeof cut_mark - 1;
    }
    shown[out] = '\0';
    return shown;
}
