// Numbers typed on the command line: an optional '-' and decimal digits, nothing else.
#pragma once

#include <cstdint>
#include <string_view>

struct decimal_text {
    bool negative;   // written with a '-'
    bool too_large;  // its digits make more than the largest asked for
    uint32_t value;  // the digits' value, when not too large
};

// Reads TEXT as an optional '-' followed by one or more decimal digits; false for anything
// else. Checked digit by digit against largest, so that no long number wraps around to a
// small one.
bool read_decimal(std::string_view text, uint32_t largest, decimal_text* number);
