// Values echoed in messages (option values, paths) as they are safe to show on a terminal:
// a newline cannot split a message, an escape sequence cannot reach the terminal, and a value
// of any length takes a line of bounded length.
#pragma once

#include <cstddef>

// The longest part of a value shown, in bytes; a longer value is cut and followed by "...".
constexpr size_t shown_text_limit = 200;

// The value as a message shows it: control bytes (0x00 to 0x1F and 0x7F) and bytes that are
// not part of valid UTF-8 become '?', valid UTF-8 stays, and after shown_text_limit bytes
// (cut at the start of a character) comes "...". A value of printable characters is shown as
// it is. The result is one of a few buffers of the calling thread, valid for the next three
// calls too, so that one message can show up to four values.
const char* shown_text(const char* value);
