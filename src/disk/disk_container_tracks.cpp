// The containers that give every sector its own ID: D88, NFD r0 and r1, FDD. Each reader checks
// every offset and length against the file (in 64 bits) before it records a sector; placing the
// records on the linear disk is shared.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bytes/little_endian.h"
#include "disk/disk_container_records.h"

namespace {

// D88 disk header:
//   +0x00 17 name, +0x11 9 reserved, +0x1A 1 write protect, +0x1B 1 media,
//   +0x1C 4 disk size (header included), +0x20 4 x 164 absolute offset of each track slot.
// Sector record, in front of its data:
//   +0x00 C H R N, +0x04 2 sectors in the track, +0x06 density, +0x07 deleted mark,
//   +0x08 status, +0x09 5 reserved, +0x0E 2 bytes of data that follow.
constexpr size_t d88_media_offset = 0x1B;
constexpr size_t d88_disk_size_offset = 0x1C;
constexpr size_t d88_table_offset = 0x20;
constexpr size_t d88_table_slots = 164;
constexpr size_t d88_record_header = 0x10;
constexpr size_t d88_count_offset = 0x04;
constexpr size_t d88_deleted_offset = 0x07;
constexpr size_t d88_status_offset = 0x08;
constexpr size_t d88_length_offset = 0x0E;
constexpr uint8_t d88_status_crc_error = 0xB0;

// NFD r0: +0x110 4 header size, +0x115 1 heads, +0x120 163 x 26 sector IDs of 16 bytes:
//   C (0xFF unused) H R N, MFM, DDAM, status, ST0-ST2, PDA, 5 reserved.
// The data of every used entry follows the header in table order.
constexpr size_t nfd_header_size_offset = 0x110;
constexpr size_t nfd_table_offset = 0x120;
constexpr size_t nfd0_slots = 163;
constexpr size_t nfd_slot_sectors = 26;
constexpr size_t nfd_entry_length = 16;
constexpr size_t nfd_deleted_offset = 5;
constexpr size_t nfd_status_offset = 6;

// NFD r1: +0x120 4 x 164 offsets of track records, below the header size. Track record:
//   +0 2 sectors, +2 2 special-read records, 12 reserved; then the 16-byte sector records
//   (C H R N, MFM, DDAM, status, ST0-ST2, retry copies, PDA, 4 reserved), then the special
//   records (+0x09 retry copies, +0x0A 4 data length). The data follows the header slot by slot.
constexpr size_t nfd1_fixed_part = 0x3C0;
constexpr size_t nfd1_slots = 164;
constexpr size_t nfd1_track_header = 16;
constexpr size_t nfd1_retry_offset = 10;
constexpr size_t nfd1_special_retry_offset = 0x09;
constexpr size_t nfd1_special_length_offset = 0x0A;

// FDD (VFD1.00): +0xDC 160 x 26 sector map entries of 12 bytes, data after 0xC3FC:
//   C (0xFF unused) H R N, fill byte (0xFF = stored), DDAM, MF, 2HD, 4 data offset
//   (0xFFFFFFFF when not stored).
constexpr size_t fdd_table_offset = 0xDC;
constexpr size_t fdd_slots = 160;
constexpr size_t fdd_entry_length = 12;
constexpr size_t fdd_header_size = 0xC3FC;
constexpr size_t fdd_fill_offset = 4;
constexpr size_t fdd_deleted_offset = 5;
constexpr size_t fdd_data_offset = 8;
constexpr uint32_t fdd_not_stored = 0xFFFFFFFF;

uint32_t size_of_code(uint8_t size_code) {
    return 128u << size_code;
}

void print_slot(int32_t slot, int32_t heads) {
    std::printf("cylinder %d, head %d", slot / heads, slot % heads);
}

int refuse_size_code(const char* title, const char* name, int32_t slot, const uint8_t* id) {
    std::printf("%s image '%s': cylinder %d, head %d, record %u has size code %u\n", title, name,
                slot / 2, slot % 2, id[2], id[3]);
    return -1;
}

int refuse_past_end(const char* title, const char* name, int32_t slot, uint64_t end,
                    uint64_t size) {
    std::printf(
        "%s image '%s': the data of cylinder %d, head %d runs to byte %llu; the file holds "
        "%llu\n",
        title, name, slot / 2, slot % 2, static_cast<unsigned long long>(end),
        static_cast<unsigned long long>(size));
    return -1;
}

sector_record record_from_id(int32_t slot, const uint8_t* id) {
    sector_record record{};
    record.slot = slot;
    record.cylinder = id[0];
    record.head = id[1];
    record.record = id[2];
    record.size_code = id[3];
    record.source = sector_source::stored;
    return record;
}

}  // namespace

int read_d88_records(const uint8_t* file, size_t size, const char* name, container_records* out) {
    out->kind = container_kind::d88;
    const uint8_t media_byte = file[d88_media_offset];
    // 1D and 1DD media are single-sided: the table has one slot per cylinder.
    out->heads = media_byte == 0x30 || media_byte == 0x40 ? 1 : 2;
    out->medium_cylinders = media_byte == 0x20 ? 77 : media_byte == 0x10 ? 80 : 0;
    const uint64_t disk_size = load_le32(file + d88_disk_size_offset);
    if (disk_size > size) {
        std::printf("D88 image '%s' claims %llu bytes; the file holds %zu\n", name,
                    static_cast<unsigned long long>(disk_size), size);
        return -1;
    }
    // The table ends where the first track begins (0x2A0 or 0x2B0); checked by recognition.
    const uint64_t table_end = load_le32(file + d88_table_offset);
    uint32_t seen[d88_table_slots] = {};
    for (size_t slot = 0; slot < d88_table_slots && d88_table_offset + 4 * slot < table_end;
         ++slot) {
        const uint64_t track = load_le32(file + d88_table_offset + 4 * slot);
        const int32_t slot_number = static_cast<int32_t>(slot);
        // Zero: unformatted; the disk's end: unused, as some writers mark it.
        if (track == 0 || track == disk_size)
            continue;
        if (track < table_end || track > disk_size) {
            std::printf("D88 image '%s': the track table entry of ", name);
            print_slot(slot_number, out->heads);
            std::printf(" points outside the disk (offset %llu, disk %llu bytes)\n",
                        static_cast<unsigned long long>(track),
                        static_cast<unsigned long long>(disk_size));
            return -1;
        }
        for (size_t earlier = 0; earlier < slot; ++earlier) {
            if (seen[earlier] == track) {
                std::printf("D88 image '%s': two track slots point at offset %llu\n", name,
                            static_cast<unsigned long long>(track));
                return -1;
            }
        }
        seen[slot] = static_cast<uint32_t>(track);
        uint64_t position = track;
        uint64_t count = 1;
        for (uint64_t k = 0; k < count; ++k) {
            if (position + d88_record_header > disk_size)
                return refuse_past_end("D88", name, slot_number, position + d88_record_header,
                                       disk_size);
            const uint8_t* header = file + position;
            if (k == 0) {
                count = load_le16(header + d88_count_offset);
                // Some converters store the count high byte first.
                if ((count & 0xFF) == 0 && count != 0)
                    count >>= 8;
                if (count > container_max_track_sectors) {
                    std::printf("D88 image '%s': the track of ", name);
                    print_slot(slot_number, out->heads);
                    std::printf(" claims %llu sectors\n", static_cast<unsigned long long>(count));
                    return -1;
                }
                // A zero-length track: a record header that holds no sectors.
                if (count == 0)
                    break;
            }
            if (header[3] > container_max_size_code)
                return refuse_size_code("D88", name, slot_number, header);
            const uint64_t length = load_le16(header + d88_length_offset);
            const uint64_t end = position + d88_record_header + length;
            if (end > disk_size)
                return refuse_past_end("D88", name, slot_number, end, disk_size);
            sector_record record = record_from_id(slot_number, header);
            record.offset = static_cast<uint32_t>(position + d88_record_header);
            record.length = static_cast<uint32_t>(length);
            record.deleted = header[d88_deleted_offset] != 0;
            record.crc_error = header[d88_status_offset] == d88_status_crc_error;
            out->sectors.push_back(record);
            position = end;
        }
    }
    return 0;
}

namespace {

// A sector of an NFD track table (both revisions lay the entry out alike), stored at position.
sector_record nfd_sector_record(int32_t slot, const uint8_t* entry, uint64_t position,
                                uint64_t length) {
    sector_record record = record_from_id(slot, entry);
    record.offset = static_cast<uint32_t>(position);
    record.length = static_cast<uint32_t>(length);
    record.deleted = entry[nfd_deleted_offset] != 0;
    record.crc_error = entry[nfd_status_offset] != 0;
    return record;
}

}  // namespace

int read_nfd0_records(const uint8_t* file, size_t size, const char* name, container_records* out) {
    out->kind = container_kind::nfd0;
    out->heads = 2;
    const uint64_t table_end = nfd_table_offset + nfd0_slots * nfd_slot_sectors * nfd_entry_length;
    const uint64_t header_size =
        size >= nfd_header_size_offset + 4 ? load_le32(file + nfd_header_size_offset) : 0;
    if (header_size < table_end || header_size > size) {
        std::printf("NFD r0 image '%s': header size %llu outside %llu to the file's %zu bytes\n",
                    name, static_cast<unsigned long long>(header_size),
                    static_cast<unsigned long long>(table_end), size);
        return -1;
    }
    uint64_t position = header_size;
    for (size_t slot = 0; slot < nfd0_slots; ++slot) {
        for (size_t k = 0; k < nfd_slot_sectors; ++k) {
            const uint8_t* entry =
                file + nfd_table_offset + (slot * nfd_slot_sectors + k) * nfd_entry_length;
            if (entry[0] == 0xFF)
                continue;
            const int32_t slot_number = static_cast<int32_t>(slot);
            if (entry[3] > container_max_size_code)
                return refuse_size_code("NFD r0", name, slot_number, entry);
            const uint64_t length = size_of_code(entry[3]);
            if (position + length > size)
                return refuse_past_end("NFD r0", name, slot_number, position + length, size);
            out->sectors.push_back(nfd_sector_record(slot_number, entry, position, length));
            position += length;
        }
    }
    return 0;
}

int read_nfd1_records(const uint8_t* file, size_t size, const char* name, container_records* out) {
    out->kind = container_kind::nfd1;
    out->heads = 2;
    const uint64_t header_size =
        size >= nfd1_fixed_part ? load_le32(file + nfd_header_size_offset) : 0;
    if (header_size < nfd1_fixed_part || header_size > size) {
        std::printf("NFD r1 image '%s': header size %llu outside %zu to the file's %zu bytes\n",
                    name, static_cast<unsigned long long>(header_size), nfd1_fixed_part, size);
        return -1;
    }
    uint64_t position = header_size;
    for (size_t slot = 0; slot < nfd1_slots; ++slot) {
        const uint64_t track = load_le32(file + nfd_table_offset + 4 * slot);
        if (track == 0)
            continue;
        const int32_t slot_number = static_cast<int32_t>(slot);
        if (track < nfd1_fixed_part || track + nfd1_track_header > header_size) {
            std::printf("NFD r1 image '%s': the track record of ", name);
            print_slot(slot_number, 2);
            std::printf(" lies outside the header (offset %llu)\n",
                        static_cast<unsigned long long>(track));
            return -1;
        }
        const uint64_t sectors = load_le16(file + track);
        const uint64_t specials = load_le16(file + track + 2);
        const uint64_t records_end =
            track + nfd1_track_header + (sectors + specials) * nfd_entry_length;
        if (sectors > container_max_track_sectors || records_end > header_size) {
            std::printf("NFD r1 image '%s': the track record of ", name);
            print_slot(slot_number, 2);
            std::printf(" claims %llu sectors and %llu special records\n",
                        static_cast<unsigned long long>(sectors),
                        static_cast<unsigned long long>(specials));
            return -1;
        }
        const uint8_t* entry = file + track + nfd1_track_header;
        for (uint64_t k = 0; k < sectors; ++k, entry += nfd_entry_length) {
            if (entry[3] > container_max_size_code)
                return refuse_size_code("NFD r1", name, slot_number, entry);
            // The sector's data, then retry further copies of it (the first is used).
            const uint64_t length = size_of_code(entry[3]);
            const uint64_t stored = length * (1 + uint64_t{entry[nfd1_retry_offset]});
            if (position + stored > size)
                return refuse_past_end("NFD r1", name, slot_number, position + stored, size);
            out->sectors.push_back(nfd_sector_record(slot_number, entry, position, length));
            position += stored;
        }
        // Special-read records: their data is skipped.
        for (uint64_t k = 0; k < specials; ++k, entry += nfd_entry_length) {
            const uint64_t stored = uint64_t{load_le32(entry + nfd1_special_length_offset)} *
                                    (1 + uint64_t{entry[nfd1_special_retry_offset]});
            if (position + stored > size)
                return refuse_past_end("NFD r1", name, slot_number, position + stored, size);
            position += stored;
        }
    }
    return 0;
}

int read_fdd_records(const uint8_t* file, size_t size, const char* name, container_records* out) {
    out->kind = container_kind::fdd;
    out->heads = 2;
    if (size < fdd_header_size) {
        std::printf("FDD image '%s': %zu bytes cannot hold its %zu-byte header\n", name, size,
                    fdd_header_size);
        return -1;
    }
    for (size_t slot = 0; slot < fdd_slots; ++slot) {
        for (size_t k = 0; k < nfd_slot_sectors; ++k) {
            const uint8_t* entry =
                file + fdd_table_offset + (slot * nfd_slot_sectors + k) * fdd_entry_length;
            if (entry[0] == 0xFF)
                continue;
            const int32_t slot_number = static_cast<int32_t>(slot);
            if (entry[3] > container_max_size_code)
                return refuse_size_code("FDD", name, slot_number, entry);
            sector_record record = record_from_id(slot_number, entry);
            record.deleted = entry[fdd_deleted_offset] != 0;
            const uint64_t data = load_le32(entry + fdd_data_offset);
            const uint64_t length = size_of_code(entry[3]);
            // Writers disagree on what marks a sector without data; any of the marks counts.
            if (entry[fdd_fill_offset] != 0xFF || data == fdd_not_stored || data == 0) {
                record.source = sector_source::filled;
                record.fill = entry[fdd_fill_offset];
            } else if (data < fdd_header_size || data + length > size) {
                std::printf(
                    "FDD image '%s': the data of cylinder %d, head %d, record %u lies "
                    "outside the file (offset %llu)\n",
                    name, slot_number / 2, slot_number % 2, entry[2],
                    static_cast<unsigned long long>(data));
                return -1;
            } else {
                record.offset = static_cast<uint32_t>(data);
                record.length = static_cast<uint32_t>(length);
            }
            out->sectors.push_back(record);
        }
    }
    return 0;
}

namespace {

// What place_sector_records warns about once, with a count and the first sector concerned.
struct oddity {
    int32_t count;
    int32_t slot;
    const sector_record* first;
    void add(const sector_record& record) {
        if (count++ == 0)
            first = &record;
    }
};

void print_address(int32_t cylinder, int32_t head, int32_t record) {
    std::printf("cylinder %d, head %d, record %d", cylinder, head, record);
}

}  // namespace

int place_sector_records(const container_records* records, const char* name,
                         disk_container* container) {
    const char* title = container_kind_title(records->kind);
    const int32_t heads = records->heads;
    container->kind = records->kind;
    // The size code most sectors have.
    int32_t by_code[container_max_size_code + 1] = {};
    int32_t last_slot = -1;
    for (const sector_record& record : records->sectors) {
        ++by_code[record.size_code];
        if (record.slot > last_slot)
            last_slot = record.slot;
    }
    if (last_slot < 0) {
        std::printf("%s image '%s' holds no sectors\n", title, name);
        return -1;
    }
    uint8_t size_code = 0;
    for (uint8_t code = 1; code <= container_max_size_code; ++code) {
        if (by_code[code] > by_code[size_code])
            size_code = code;
    }
    // Sectors per track: the largest n such that records 1..n of that size are all on most of
    // the tracks that hold sectors.
    const int32_t slots = last_slot + 1;
    std::vector<uint64_t> present(static_cast<size_t>(slots));
    for (const sector_record& record : records->sectors) {
        if (record.size_code == size_code && record.record >= 1 &&
            record.record <= container_max_track_sectors)
            present[static_cast<size_t>(record.slot)] |= uint64_t{1} << (record.record - 1);
    }
    int32_t used_slots = 0;
    for (uint64_t bits : present) used_slots += bits != 0 ? 1 : 0;
    int32_t sectors_per_track = 0;
    for (int32_t n = 1; n <= static_cast<int32_t>(container_max_track_sectors); ++n) {
        const uint64_t wanted = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        int32_t with_all = 0;
        for (uint64_t bits : present) with_all += (bits & wanted) == wanted ? 1 : 0;
        if (2 * with_all > used_slots)
            sectors_per_track = n;
    }
    if (sectors_per_track == 0) {
        std::printf("%s image '%s': no track layout common to most tracks\n", title, name);
        return -1;
    }
    container->heads = heads;
    container->sectors_per_track = sectors_per_track;
    container->bytes_per_sector = static_cast<int32_t>(size_of_code(size_code));
    // Unformatted tracks at the end of a declared medium are still part of its disk.
    container->cylinders = last_slot / heads + 1;
    if (container->cylinders < records->medium_cylinders)
        container->cylinders = records->medium_cylinders;
    if (allocate_container_sectors(container) < 0)
        return -1;

    oddity ignored{}, duplicates{}, odd_ids{}, short_data{};
    for (const sector_record& record : records->sectors) {
        if (record.size_code != size_code || record.record < 1 ||
            record.record > sectors_per_track) {
            ignored.add(record);
            continue;
        }
        const int32_t cylinder = record.slot / heads;
        const int32_t head = record.slot % heads;
        container_sector& sector =
            container->sectors[record.slot * sectors_per_track + record.record - 1];
        if (sector.source != sector_source::missing) {
            duplicates.add(record);
            continue;
        }
        if (record.source == sector_source::stored &&
            record.length < static_cast<uint32_t>(container->bytes_per_sector)) {
            short_data.add(record);
            continue;
        }
        if (record.cylinder != cylinder || record.head != head)
            odd_ids.add(record);
        sector.source = record.source;
        sector.offset = record.offset;
        sector.fill = record.fill;
        --container->missing_count;
        if (record.deleted || record.crc_error) {
            std::printf("warning: %s image '%s': ", title, name);
            print_address(cylinder, head, record.record);
            std::printf(" %s; its data is used\n",
                        record.deleted ? "has a deleted-data mark" : "was read with a CRC error");
        }
    }
    container->contiguous = false;

    auto warn = [&](const oddity& what, const char* text) {
        if (what.count == 0)
            return;
        std::printf("warning: %s image '%s': %d %s (first: ", title, name, what.count, text);
        print_address(what.first->slot / heads, what.first->slot % heads, what.first->record);
        std::puts(")");
    };
    warn(ignored, "sectors of another size or record number ignored");
    warn(duplicates, "sectors repeat an address; the first copy is used");
    warn(short_data, "sectors hold less data than their size; read as missing");
    if (odd_ids.count > 0) {
        std::printf("warning: %s image '%s': %d sectors carry another track's ID (first: ID ",
                    title, name, odd_ids.count);
        print_address(odd_ids.first->cylinder, odd_ids.first->head, odd_ids.first->record);
        std::printf(" on cylinder %d, head %d); placed by their track\n",
                    odd_ids.first->slot / heads, odd_ids.first->slot % heads);
    }
    return 0;
}
