#include "disk/fat_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bytes/little_endian.h"
#include "platform/platform.h"
#include "platform/shown_text.h"

namespace {

constexpr int packed_name_length = 11;
constexpr int32_t last_data_cluster = 0xFEF;  // 0xFF0 and above are reserved, bad and end marks
// What chain_sector returns for a cluster it cannot give a sector for.
constexpr int32_t illegal_cluster = -1;         // no data cluster: below 2, or a mark
constexpr int32_t cluster_without_sector = -2;  // a data cluster beyond the volume

// The first sector of a cluster of a file's or a folder's chain, its number checked here
// once for every caller; or illegal_cluster, or cluster_without_sector.
int32_t chain_sector(const fat_volume* volume, int32_t cluster) {
    if (cluster < 2 || cluster > last_data_cluster)
        return illegal_cluster;
    const int32_t sector = fat_cluster_to_sector(volume, cluster);
    return sector == -1 ? cluster_without_sector : sector;
}

// Copies up to limit characters of text into out, stopping at the end or at a '.';
// blank-fills the rest. Returns the first character not taken.
const char* pack_part(char* out, int limit, const char* text) {
    int taken = 0;
    while (taken < limit && *text != '\0' && *text != '.') out[taken++] = *text++;
    std::memset(out + taken, ' ', static_cast<size_t>(limit - taken));
    return text;
}

bool names_match(const uint8_t* entry, const char* packed_name, int ignore_case) {
    const char* stored = reinterpret_cast<const char*>(entry + fat_entry_name_offset);
    return ignore_case != 0 ? platform_strnicmp(stored, packed_name, packed_name_length) == 0
                            : std::strncmp(stored, packed_name, packed_name_length) == 0;
}

// Finds a root-directory entry by file name, printing the failure itself.
const uint8_t* find_root_file(const fat_volume* volume, const char* name, int ignore_case) {
    char packed[12];
    if (fat_pack_name(packed, name) < 0) {
        std::printf("illegal filename '%s'\n", name);
        return nullptr;
    }
    const uint8_t* entry =
        fat_find_entry(volume, -1, volume->geometry.root_dir_entries, packed, ignore_case);
    if (entry == nullptr)
        std::printf("can't find '%s'\n", name);
    return entry;
}

enum class transfer_direction { from_image, into_image };

// Moves count bytes between a file's cluster chain in the image and buffer, following the
// chain only as far as count requires.
int transfer_chain(const fat_volume* volume, int32_t first_cluster, uint8_t* buffer, int32_t count,
                   transfer_direction direction) {
    const fat_geometry& g = volume->geometry;
    int32_t remaining = count;
    int32_t cluster = first_cluster;
    while (remaining > 0) {
        int32_t sector = chain_sector(volume, cluster);
        if (sector == illegal_cluster) {
            std::printf("illegal cluster 0x%X\n", static_cast<unsigned>(cluster));
            return -1;
        }
        if (sector == cluster_without_sector) {
            std::printf("can't get sector from cluster 0x%X\n", static_cast<unsigned>(cluster));
            return -1;
        }
        for (int32_t i = 0; i < g.sectors_per_cluster && remaining > 0; ++i, ++sector) {
            const int32_t chunk = remaining < g.bytes_per_sector ? remaining : g.bytes_per_sector;
            uint8_t* in_image = volume->image + fat_sector_offset(volume, sector);
            // A sector the container does not hold is refused, not read as zeros.
            if (direction == transfer_direction::from_image &&
                fat_volume_require(volume, sector, 1) < 0)
                return -1;
            if (direction == transfer_direction::from_image) {
                std::memcpy(buffer, in_image, static_cast<size_t>(chunk));
            } else {
                std::memcpy(in_image, buffer, static_cast<size_t>(chunk));
            }
            buffer += chunk;
            remaining -= chunk;
        }
        cluster = fat_next_cluster(volume, cluster);
    }
    return 0;
}

// Splits text in place at runs of '/', like strtok_r: returns the next component or null,
// and leaves *rest behind it.
char* next_path_component(char** rest) {
    char* start = *rest;
    while (*start == '/') ++start;
    if (*start == '\0') {
        *rest = start;
        return nullptr;
    }
    char* end = start;
    while (*end != '\0' && *end != '/') ++end;
    if (*end == '/')
        *end++ = '\0';
    *rest = end;
    return start;
}

void print_entry_debug_line(const uint8_t* entry, const char* packed, int32_t cluster) {
    char date[11];
    char time[9];
    char attributes[7];
    fat_format_date(date, entry);
    fat_format_time(time, entry);
    fat_format_attributes(attributes, entry);
    std::printf("DEBUG: %s %10.1u %s %s %s %04X\n", packed, fat_entry_size(entry), date, time,
                attributes, static_cast<unsigned>(cluster));
}

}  // namespace

int fat_pack_name(char packed[12], const char* name) {
    const char* rest = pack_part(packed, 8, name);
    if (*rest == '.') {
        ++rest;
        // Any character counts in the extension, a further '.' included.
        int taken = 0;
        while (taken < 3 && *rest != '\0') packed[8 + taken++] = *rest++;
        std::memset(packed + 8 + taken, ' ', static_cast<size_t>(3 - taken));
    } else {
        std::memset(packed + 8, ' ', 3);
    }
    packed[packed_name_length] = '\0';
    if (static_cast<uint8_t>(packed[0]) == fat_deleted_mark)
        packed[0] = static_cast<char>(fat_escaped_deleted_mark);
    return *rest == '\0' ? 0 : -1;
}

const uint8_t* fat_find_entry(const fat_volume* volume, int32_t dir_cluster, int32_t max_entries,
                              const char* packed_name, int ignore_case) {
    const fat_geometry& g = volume->geometry;
    const bool is_root = dir_cluster < 2;
    int32_t sector = is_root ? g.root_dir_sector : chain_sector(volume, dir_cluster);
    if (sector < 0)
        return nullptr;
    const int32_t entries_per_sector = g.bytes_per_sector / fat_entry_length;
    int32_t budget = max_entries;
    int32_t cluster = dir_cluster;
    // A folder's chain that has passed as many clusters as the volume has is in a loop: every
    // entry it would show from there on has been compared already, so the search ends there
    // instead of running through the loop for as many entries as the recorded size allows.
    int32_t clusters_left = volume->cluster_count;
    while (budget > 0) {
        for (int32_t i = 0; i < g.sectors_per_cluster && budget > 0; ++i, ++sector) {
            // A budget larger than the root directory must not run past the end of the disk.
            if (sector >= g.total_sectors)
                return nullptr;
            const uint8_t* entry = volume->image + fat_sector_offset(volume, sector);
            for (int32_t e = 0; e < entries_per_sector && budget > 0;
                 ++e, --budget, entry += fat_entry_length) {
                if (names_match(entry, packed_name, ignore_case))
                    return entry;
            }
        }
        if (!is_root) {
            if (--clusters_left <= 0)
                return nullptr;
            cluster = fat_next_cluster(volume, cluster);
            sector = chain_sector(volume, cluster);
            if (sector < 0)
                return nullptr;
        }
    }
    return nullptr;
}

int32_t fat_entry_cluster(const uint8_t* entry) {
    return static_cast<int32_t>(load_le16(entry + fat_entry_cluster_offset));
}

uint32_t fat_entry_size(const uint8_t* entry) {
    return load_le32(entry + fat_entry_size_offset);
}

int64_t fat_volume_file_size(const fat_volume* volume, const char* name, int ignore_case) {
    const uint8_t* entry = find_root_file(volume, name, ignore_case);
    return entry == nullptr ? -1 : static_cast<int64_t>(fat_entry_size(entry));
}

int fat_volume_read_file(const fat_volume* volume, const char* name, uint8_t* destination,
                         int32_t expected_size, int ignore_case) {
    const uint8_t* entry = find_root_file(volume, name, ignore_case);
    if (entry == nullptr)
        return -1;
    // Compared wide: a size of 2 GiB and more is larger than any buffer, not negative.
    const uint32_t recorded_size = fat_entry_size(entry);
    if (static_cast<int64_t>(expected_size) < static_cast<int64_t>(recorded_size)) {
        std::printf("file size error '%s' %u > %d\n", name, recorded_size, expected_size);
        return -1;
    }
    if (static_cast<int64_t>(recorded_size) < static_cast<int64_t>(expected_size)) {
        std::printf("file size mismatch '%s' %u != %d ... ignored\n", name, recorded_size,
                    expected_size);
    }
    return transfer_chain(volume, fat_entry_cluster(entry), destination,
                          static_cast<int32_t>(recorded_size), transfer_direction::from_image);
}

int fat_volume_write_file(fat_volume* volume, const char* name, const uint8_t* source,
                          int32_t length, int ignore_case) {
    const uint8_t* entry = find_root_file(volume, name, ignore_case);
    if (entry == nullptr)
        return -1;
    const uint32_t recorded_size = fat_entry_size(entry);
    if (static_cast<int64_t>(recorded_size) < static_cast<int64_t>(length)) {
        std::printf("file size error '%s' %u < %d\n", name, recorded_size, length);
        return -1;
    }
    if (static_cast<int64_t>(length) < static_cast<int64_t>(recorded_size)) {
        std::printf("file size mismatch '%s' %u != %d ... ignored\n", name, recorded_size, length);
    }
    // The transfer only reads from the buffer in this direction.
    return transfer_chain(volume, fat_entry_cluster(entry), const_cast<uint8_t*>(source), length,
                          transfer_direction::into_image);
}

int fat_volume_save(const fat_volume* volume, const char* path) {
    FILE* file = platform_fopen(path, "wb");
    if (file == nullptr) {
        std::printf("open error '%s'\n", shown_text(path));
        return -1;
    }
    const bool written =
        std::fwrite(volume->image, static_cast<size_t>(volume->file_size), 1, file) == 1;
    // A failing close can lose buffered bytes, so it counts as a failed write too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::printf("write error '%s'\n", shown_text(path));
        return -1;
    }
    return 0;
}

int fat_volume_walk_path(const fat_volume* volume, const char* path, int32_t* cluster,
                         int32_t* entry_budget, int ignore_case) {
    *cluster = 0;
    *entry_budget = volume->geometry.root_dir_entries;
    if (path == nullptr)
        return 0;
    char* copy = platform_strdup(path);
    if (copy == nullptr) {
        std::puts("memory exhausted!");
        return -1;
    }
    int result = 0;
    char* rest = copy;
    for (char* component; (component = next_path_component(&rest)) != nullptr;) {
        char packed[12];
        if (fat_pack_name(packed, component) < 0) {
            std::printf("illegal filename '%s'\n", path);
            result = -1;
            break;
        }
        const uint8_t* entry = fat_find_entry(volume, *cluster, *entry_budget, packed, ignore_case);
        if (entry == nullptr) {
            std::printf("can't find '%s'\n", path);
            result = -1;
            break;
        }
        *cluster = fat_entry_cluster(entry);
        *entry_budget = static_cast<int32_t>(fat_entry_size(entry) / fat_entry_length);
        print_entry_debug_line(entry, packed, *cluster);
        if ((entry[fat_entry_attribute_offset] & fat_attribute_directory) == 0) {
            std::printf("'%s' is not directory\n", component);
            result = -1;
            break;
        }
    }
    std::free(copy);
    return result;
}

void fat_format_date(char text[11], const uint8_t* entry) {
    const uint32_t date = load_le16(entry + fat_entry_date_offset);
    std::snprintf(text, 11, "%04d-%02d-%02d", static_cast<int>((date >> 9) + 1980),
                  static_cast<int>(date >> 5 & 0x0F), static_cast<int>(date & 0x1F));
}

void fat_format_time(char text[9], const uint8_t* entry) {
    const uint32_t time = load_le16(entry + fat_entry_time_offset);
    std::snprintf(text, 9, "%02d:%02d:%02d", static_cast<int>(time >> 11),
                  static_cast<int>(time >> 5 & 0x3F), static_cast<int>((time & 0x1F) * 2));
}

void fat_format_attributes(char text[7], const uint8_t* entry) {
    static const char letters[] = "rhsvda";
    const uint8_t attributes = entry[fat_entry_attribute_offset];
    for (int bit = 0; bit < 6; ++bit) text[bit] = (attributes >> bit & 1) != 0 ? letters[bit] : '-';
    text[6] = '\0';
}
