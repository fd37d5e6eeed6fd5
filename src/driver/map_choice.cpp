#include "driver/map_choice.h"

#include <algorithm>
#include <cstdio>

#include "driver/decimal_text.h"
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

// A map's file as --list prints it: its stem and one of the endings the program writes.
constexpr std::string_view map_file_endings[] = {".bmp", ".png", ".tmx"};

// The ending of text when it is one of map_file_endings (in any case), or an empty view.
std::string_view file_ending(std::string_view text) {
    for (const std::string_view ending : map_file_endings) {
        if (text.size() > ending.size() &&
            same_without_case(text.substr(text.size() - ending.size()), ending))
            return text.substr(text.size() - ending.size());
    }
    return {};
}

// True when text names the map: its base name, its title or its file name, in any case.
bool names_map(std::string_view text, const map_entry* entry) {
    const std::string_view ending = file_ending(text);
    if (!ending.empty() &&
        same_without_case(text.substr(0, text.size() - ending.size()), map_file_stem(entry)))
        return true;
    return same_without_case(text, map_base_name(entry)) || same_without_case(text, entry->title);
}

// Values this near a map's name (in edits of one letter, without regard to case) are
// suggested in the refusal.
constexpr int suggestion_distance = 3;
// Longer than any name of the catalogue.
constexpr size_t longest_name = 64;

// The edit distance of a and name without regard to case (letters inserted, removed or
// replaced), or suggestion_distance + 1 when it is larger than suggestion_distance.
int distance_without_case(std::string_view a, std::string_view name) {
    constexpr int far = suggestion_distance + 1;
    const size_t gap = a.size() > name.size() ? a.size() - name.size() : name.size() - a.size();
    if (gap > suggestion_distance || name.size() >= longest_name)
        return far;
    // One row of the table: row[j] is the distance of the first i letters of a to the first
    // j letters of name.
    int row[longest_name + 1];
    for (size_t j = 0; j <= name.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= name.size(); ++j) {
            const int replaced =
                diagonal + (lower_ascii(a[i - 1]) == lower_ascii(name[j - 1]) ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({replaced, row[j] + 1, row[j - 1] + 1});
        }
    }
    return std::min(row[name.size()], far);
}

// How near text is to naming the map, in the forms names_map takes.
int distance_to_map(std::string_view text, const map_entry* entry) {
    const std::string_view ending = file_ending(text);
    if (!ending.empty())
        return distance_without_case(text.substr(0, text.size() - ending.size()),
                                     map_file_stem(entry));
    return std::min(distance_without_case(text, map_base_name(entry)),
                    distance_without_case(text, entry->title));
}

// The refusal of a value that names no map, with the base names of the nearest maps within
// suggestion_distance: the first two in catalogue order of those nearest (as git suggests
// commands), so that a near miss of a long name does not also bring up every short one.
void print_unknown_map(const char* which) {
    int distance[map_count];
    int nearest = suggestion_distance + 1;
    for (int row = 0; row < map_count; ++row) {
        distance[row] = distance_to_map(which, &map_catalogue[row]);
        nearest = std::min(nearest, distance[row]);
    }
    int suggested[2] = {-1, -1};
    int count = 0;
    for (int row = 0; row < map_count && count < 2; ++row) {
        if (distance[row] == nearest && nearest <= suggestion_distance)
            suggested[count++] = row;
    }
    std::printf("error: unknown map '%s'; ", shown_text(which));
    if (count > 0) {
        const std::string_view first = map_base_name(&map_catalogue[suggested[0]]);
        std::printf("did you mean '%.*s'", static_cast<int>(first.size()), first.data());
        if (count > 1) {
            const std::string_view second = map_base_name(&map_catalogue[suggested[1]]);
            std::printf(" or '%.*s'", static_cast<int>(second.size()), second.data());
        }
        std::fputs("? ", stdout);
    }
    std::puts("--list shows the maps' rows and names");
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
    decimal_text number;
    if (read_decimal(text, map_count - 1, &number)) {
        if (number.negative) {
            std::printf("error: map row '%s' is negative; --list shows rows 0 to %d\n",
                        shown_text(which), map_count - 1);
        } else if (number.too_large) {
            std::printf("error: map row '%s' is too large; --list shows rows 0 to %d\n",
                        shown_text(which), map_count - 1);
        } else {
            return static_cast<int>(number.value);
        }
        return -1;
    }
    for (int row = 0; row < map_count; ++row) {
        if (names_map(text, &map_catalogue[row]))
            return row;
    }
    print_unknown_map(which);
    return -1;
}
