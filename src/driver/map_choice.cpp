#include "driver/map_choice.h"

#include <cstdio>

#include "platform/shown_text.h"

namespace {

constexpr std::string_view map_name_prefix = "u2.";

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_without_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
            return false;
    }
    return true;
}

bool all_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

std::string_view map_file_stem(const map_entry* entry) {
    const std::string_view name = entry->file_name;
    return name.substr(0, name.rfind('.'));
}

std::string_view map_base_name(const map_entry* entry) {
    std::string_view stem = map_file_stem(entry);
    if (stem.starts_with(map_name_prefix))
        stem.remove_prefix(map_name_prefix.size());
    return stem;
}

int find_map_row(const char* which) {
    const std::string_view text = which;
    if (text.empty()) {
        std::puts("error: empty map name; --list shows the maps' rows and names");
        return -1;
    }
    if (text[0] == '-' && all_digits(text.substr(1))) {
        std::printf("error: map row '%s' is negative; --list shows rows 0 to %d\n",
                    shown_text(which), map_count - 1);
        return -1;
    }
    if (all_digits(text)) {
        // Digit by digit, stopping past the last row, so that no long number wraps around.
        int row = 0;
        for (const char c : text) {
            row = row * 10 + (c - '0');
            if (row >= map_count) {
                std::printf("error: map row '%s' is too large; --list shows rows 0 to %d\n",
                            shown_text(which), map_count - 1);
                return -1;
            }
        }
        return row;
    }
    for (int row = 0; row < map_count; ++row) {
        if (same_without_case(text, map_base_name(&map_catalogue[row])))
            return row;
    }
    std::printf("error: unknown map '%s'; --list shows the maps' rows and names\n",
                shown_text(which));
    return -1;
}
