#include "platform/temp_name.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// SplitMix64: spreads the bits of a counter and the clock over the whole number.
uint64_t mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15u;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

// The start of the character that holds the byte at offset at of the text (at most its
// length). Paths are UTF-8 on both systems (Windows turns its UTF-16 arguments into UTF-8): a
// character's later bytes are 10xxxxxx, and a name in another encoding is cut where it stands
// after at most three such bytes.
size_t character_start(const char* text, size_t at) {
    size_t start = at;
    while (start > 0 && at - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

}  // namespace

std::string temp_file_name(const char* final_path) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t counter = 0;
    // The clock tells processes apart, the counter calls; the address of a local adds the
    // layout randomisation of the process. Uniqueness itself comes from the exclusive create.
    const int local = 0;
    uint64_t bits = mix(++counter ^
                        mix(static_cast<uint64_t>(
                            std::chrono::high_resolution_clock::now().time_since_epoch().count())) ^
                        reinterpret_cast<uintptr_t>(&local));
    constexpr size_t random_letters = 6;
    const size_t added = std::strlen(platform_temp_mark) + random_letters;
    const size_t length = std::strlen(final_path);
    size_t name_start = length;
    while (name_start > 0 && !platform_is_path_separator(final_path[name_start - 1])) --name_start;
    size_t kept = length;
    if (length - name_start > added)
        kept = name_start + character_start(final_path + name_start, length - name_start - added);
    std::string name(final_path, kept);
    name += platform_temp_mark;
    for (size_t i = 0; i < random_letters; ++i, bits /= sizeof letters - 1)
        name += letters[bits % (sizeof letters - 1)];
    return name;
}
