/*
 * Reads an optional '-' and decimal digits; once the value passes largest it stops adding, but
 * still rejects any non-digit that follows.
 */
#include "driver/decimal_text.h"

bool read_decimal(std::string_view text, uint32_t largest, decimal_text* number) {
    *number = decimal_text{false, false, 0};
    if (text.starts_with('-')) {
        number->negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        if (number->too_large)
            continue;
        // In 64 bits: value is at most largest, so value * 10 + 9 cannot wrap.
        const uint64_t value = uint64_t{number->value} * 10 + static_cast<uint64_t>(c - '0');
        if (value > largest)
            number->too_large = true;
        else
            number->value = static_cast<uint32_t>(value);
    }
    if (number->too_large)
        number->value = 0;
    return true;
}
