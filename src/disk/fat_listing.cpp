#include "disk/fat_listing.h"

#include <cstdint>
#include <cstdio>

#include "disk/fat_files.h"

namespace {

constexpr uint8_t entry_never_used = 0x00;
constexpr uint8_t attribute_volume_label = 0x08;
constexpr uint8_t attribute_long_name = 0x0F;  // read-only, hidden, system and label together

// A name byte as it may be shown on a terminal: bytes outside printable ASCII (control
// characters among them) become '?', so that a name on the disk cannot steer the console.
char shown_byte(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '?';
}

// Appends count blank-padded bytes without their trailing blanks; returns the new end.
char* append_trimmed(char* out, const uint8_t* bytes, int count) {
    while (count > 0 && bytes[count - 1] == ' ') --count;
    for (int i = 0; i < count; ++i) *out++ = shown_byte(bytes[i]);
    return out;
}

// "NAME.EXT" from the 11 name bytes; a first byte 0x05 stands for 0xE5.
void format_entry_name(char text[13], const uint8_t* entry) {
    uint8_t base[8];
    for (int i = 0; i < 8; ++i) base[i] = entry[fat_entry_name_offset + i];
    if (base[0] == fat_escaped_deleted_mark)
        base[0] = fat_deleted_mark;
    char* end = append_trimmed(text, base, 8);
    const uint8_t* extension = entry + fat_entry_name_offset + 8;
    if (extension[0] != ' ' || extension[1] != ' ' || extension[2] != ' ') {
        *end++ = '.';
        end = append_trimmed(end, extension, 3);
    }
    *end = '\0';
}

}  // namespace

int fat_volume_list_root(const fat_volume* volume) {
    std::puts("name               size  date       time     attrs  cluster");
    int listed = 0;
    for (int32_t i = 0; i < volume->geometry.root_dir_entries; ++i) {
        // The root directory is one contiguous run of sectors; the geometry keeps it inside
        // the image, and the bound below makes sure of it.
        const uint64_t at =
            static_cast<uint64_t>(fat_sector_offset(volume, volume->geometry.root_dir_sector)) +
            static_cast<uint64_t>(i) * fat_entry_length;
        if (at + fat_entry_length > static_cast<uint64_t>(volume->file_size))
            break;
        const uint8_t* entry = volume->image + at;
        const uint8_t attributes = entry[fat_entry_attribute_offset];
        if (entry[0] == entry_never_used || entry[0] == fat_deleted_mark)
            continue;
        if (attributes == attribute_long_name)
            continue;
        if ((attributes & attribute_volume_label) != 0) {
            char label[12];
            *append_trimmed(label, entry + fat_entry_name_offset, 11) = '\0';
            std::printf("volume label '%s'\n", label);
            continue;
        }
        char name[13], date[11], time[9], letters[7];
        format_entry_name(name, entry);
        fat_format_date(date, entry);
        fat_format_time(time, entry);
        fat_format_attributes(letters, entry);
        std::printf("%-12s %10u  %s %s %s %7d\n", name, fat_entry_size(entry), date, time, letters,
                    fat_entry_cluster(entry));
        ++listed;
    }
    return listed;
}
