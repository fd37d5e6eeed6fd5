// Writing a linear disk into a container: back into the one it came from, byte for byte but the
// sectors' data, or into a new one laid out as the usual writers of each container do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bytes/little_endian.h"
#include "disk/disk_container_records.h"
#include "platform/shown_text.h"

namespace {

// True when each of the count bytes equals value; a count of zero gives true.
bool all_bytes(const uint8_t* bytes, size_t count, uint8_t value) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != value)
            return false;
    }
    return true;
}

// Allocates a zero-filled image of size bytes, so any header field a writer leaves unset reads as
// zero. On failure it prints, leaves bytes null with size 0 and returns -1, and every writer hands
// that -1 back without touching out again.
int allocate_image(container_image* out, uint64_t size) {
    out->bytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    out->size = static_cast<size_t>(size);
    if (out->bytes == nullptr) {
        out->size = 0;
        std::puts("memory exhausted!");
        return -1;
    }
    return 0;
}

// The size code of a sector length (a power of two from 128 to 16384), or -1.
int size_code_of(int32_t bytes_per_sector) {
    // Tries each code in turn: 1024 bytes matches at code 3, since 128 << 3 is 1024. A length that
    // is not one of these powers of two, such as 1000, falls through to -1.
    for (int code = 0; code <= static_cast<int>(container_max_size_code); ++code) {
        if ((128 << code) == bytes_per_sector)
            return code;
    }
    return -1;
}

// High density: 2HD, 2HC and 2HQ tracks (8 x 1024, 15 x 512, 18 x 512 bytes); 2DD below.
bool is_high_density(int32_t sectors_per_track, int32_t bytes_per_sector) {
    // The 7680-byte line is one 2HC track, 15 x 512. A 2HD track gives 8192 and a 2HQ track 9216,
    // while a 9-sector 2DD track gives only 4608.
    return sectors_per_track * bytes_per_sector >= 7680;
}
// Callers test this before is_high_density, because an 18 x 512 track also passes that test.
bool is_2hq(int32_t sectors_per_track, int32_t bytes_per_sector) {
    return sectors_per_track == 18 && bytes_per_sector == 512;
}

// The order the sectors of one track are stored in: 0..n-1, or scrambled from the seed and the
// track (a small LCG) as dumps of interleaved disks have them.
void track_order(int32_t count, const container_write_options* options, int32_t slot,
                 std::vector<int32_t>* order) {
    // Starts from the identity order, which is what is kept when options is null or shuffle is
    // off.
    order->resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) (*order)[static_cast<size_t>(i)] = i;
    if (options == nullptr || !options->shuffle)
        return;
    // Both the seed and the track go into the start state, so the tracks of one disk get different
    // orders, and the same seed always gives the same orders.
    uint32_t state = options->seed * 2654435761u + static_cast<uint32_t>(slot) * 40503u + 1;
    // Each step swaps position i with a position j drawn from 0..i, so the result stays a
    // permutation: every sector of the track is written exactly once, and only its place changes.
    for (int32_t i = count - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        const int32_t j = static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(i + 1));
        std::swap((*order)[static_cast<size_t>(i)], (*order)[static_cast<size_t>(j)]);
    }
}

// A disk's geometry, with tracks numbered as slots: cylinder times heads plus head.
struct disk_shape {
    int32_t cylinders, heads, sectors_per_track, bytes_per_sector;
    int32_t tracks() const { return cylinders * heads; }
    uint64_t sector_bytes() const { return static_cast<uint64_t>(bytes_per_sector); }
    uint64_t linear_bytes() const {
        return static_cast<uint64_t>(tracks()) * static_cast<uint64_t>(sectors_per_track) *
               sector_bytes();
    }
    // Start of one sector in the linear image, which holds tracks one after another and sectors in
    // record order. For example, slot 3, index 2 of a 2HD disk lies at (3 x 8 + 2) x 1024 = 26624.
    const uint8_t* sector(const uint8_t* linear, int32_t slot, int32_t index) const {
        return linear + (static_cast<uint64_t>(slot) * static_cast<uint64_t>(sectors_per_track) +
                         static_cast<uint64_t>(index)) *
                            sector_bytes();
    }
};

int write_fdi(const disk_shape& shape, const uint8_t* linear, container_image* out) {
    // +0x00 0, +0x04 media type, +0x08 header size, +0x0C data size, +0x10 sector size,
    // +0x14 sectors per track, +0x18 heads, +0x1C cylinders; zeros to 4096.
    constexpr uint32_t header = 4096;
    // Example: a 2HD disk is 77 x 2 x 8 x 1024 = 1261568 bytes, so the file is 1265664.
    if (allocate_image(out, header + shape.linear_bytes()) < 0)
        return -1;
    // 2HQ is checked first because its tracks also count as high density.
    const uint32_t media = is_2hq(shape.sectors_per_track, shape.bytes_per_sector) ? 0x30
                           : is_high_density(shape.sectors_per_track, shape.bytes_per_sector)
                               ? 0x90
                               : 0x10;
    // The first four bytes stay zero from the allocation. Each store returns the position of the
    // next field, so the fields follow one another from +0x04.
    uint8_t* at = out->bytes + 4;
    at = store_le32(at, media);
    at = store_le32(at, header);
    at = store_le32(at, static_cast<uint32_t>(shape.linear_bytes()));
    at = store_le32(at, static_cast<uint32_t>(shape.bytes_per_sector));
    at = store_le32(at, static_cast<uint32_t>(shape.sectors_per_track));
    at = store_le32(at, static_cast<uint32_t>(shape.heads));
    store_le32(at, static_cast<uint32_t>(shape.cylinders));
    std::memcpy(out->bytes + header, linear, static_cast<size_t>(shape.linear_bytes()));
    return 0;
}

// The header bytes stay zero here; callers that need a header write it over them afterwards.
int write_raw(const disk_shape& shape, const uint8_t* linear, size_t header, container_image* out) {
    if (allocate_image(out, header + shape.linear_bytes()) < 0)
        return -1;
    std::memcpy(out->bytes + header, linear, static_cast<size_t>(shape.linear_bytes()));
    return 0;
}

int write_d88(const disk_shape& shape, const uint8_t* linear,
              const container_write_options* options, container_image* out) {
    constexpr size_t header = 0x2B0;
    // Each sector is stored behind its own 16-byte header.
    const uint64_t record = 16 + shape.sector_bytes();
    // Example: a 2HD disk has 1232 sectors in 1040-byte records, so the file is 688 + 1281280 =
    // 1281968 bytes.
    const uint64_t size = header + shape.linear_bytes() / shape.sector_bytes() * record;
    if (allocate_image(out, size) < 0)
        return -1;
    out->bytes[0x1B] =
        is_high_density(shape.sectors_per_track, shape.bytes_per_sector) ? 0x20 : 0x10;
    store_le32(out->bytes + 0x1C, static_cast<uint32_t>(size));
    const uint8_t size_code = static_cast<uint8_t>(size_code_of(shape.bytes_per_sector));
    std::vector<int32_t> order;
    uint64_t position = header;
    // Records are packed from the header on, track after track. The table at 0x20 takes one 4-byte
    // offset per track, and 0x20 + 164 x 4 reaches 0x2B0 exactly, which is why the caller allows
    // at most 164 tracks.
    for (int32_t slot = 0; slot < shape.tracks(); ++slot) {
        store_le32(out->bytes + 0x20 + 4 * slot, static_cast<uint32_t>(position));
        track_order(shape.sectors_per_track, options, slot, &order);
        // The stored order may be shuffled, but each record names its sector by number (index + 1)
        // and carries that sector's data. A reader that goes by record number therefore gets the
        // linear disk back.
        for (int32_t index : order) {
            uint8_t* at = out->bytes + position;
            // slot / heads is the cylinder and slot % heads the head, the same numbering
            // disk_shape::sector uses.
            at[0] = static_cast<uint8_t>(slot / shape.heads);
            at[1] = static_cast<uint8_t>(slot % shape.heads);
            at[2] = static_cast<uint8_t>(index + 1);
            at[3] = size_code;
            store_le16(at + 4, static_cast<uint32_t>(shape.sectors_per_track));
            // The rpm byte: 1 for the 300-rpm 1.44 MB medium only.
            at[0x0D] = is_2hq(shape.sectors_per_track, shape.bytes_per_sector) ? 1 : 0;
            store_le16(at + 0x0E, static_cast<uint32_t>(shape.bytes_per_sector));
            std::memcpy(at + 16, shape.sector(linear, slot, index),
                        static_cast<size_t>(shape.sector_bytes()));
            position += record;
        }
    }
    return 0;
}

uint8_t nfd_medium_byte(const disk_shape& shape) {
    if (is_2hq(shape.sectors_per_track, shape.bytes_per_sector))
        return 0x30;
    return is_high_density(shape.sectors_per_track, shape.bytes_per_sector) ? 0x90 : 0x10;
}

int write_nfd0(const disk_shape& shape, const uint8_t* linear,
               const container_write_options* options, container_image* out) {
    constexpr size_t header = 0x10A10;
    // The sector table has a fixed 163 x 26 entries of 16 bytes, running from 0x120 up to 0x10A00,
    // just under the data at 0x10A10. A larger disk would not fit in it.
    if (shape.tracks() > 163 || shape.sectors_per_track > 26) {
        std::puts("an NFD image holds at most 163 tracks of 26 sectors");
        return -1;
    }
    if (allocate_image(out, header + shape.linear_bytes()) < 0)
        return -1;
    // Copies 15 bytes: the text and its terminating zero.
    std::memcpy(out->bytes, "T98FDDIMAGE.R0", 15);
    store_le32(out->bytes + 0x110, header);
    out->bytes[0x115] = static_cast<uint8_t>(shape.heads);
    const uint8_t size_code = static_cast<uint8_t>(size_code_of(shape.bytes_per_sector));
    std::vector<int32_t> order;
    uint64_t position = header;
    // Every slot of the table is visited, so entries for tracks and sectors the disk lacks get
    // 0xFF. order is computed only for real tracks, and the slot check before its use keeps values
    // left from an earlier track from being read.
    for (int32_t slot = 0; slot < 163; ++slot) {
        if (slot < shape.tracks())
            track_order(shape.sectors_per_track, options, slot, &order);
        for (int32_t k = 0; k < 26; ++k) {
            uint8_t* entry = out->bytes + 0x120 + (slot * 26 + k) * 16;
            if (slot >= shape.tracks() || k >= shape.sectors_per_track) {
                std::memset(entry, 0xFF, 4);
                continue;
            }
            // k is the entry's place on the track, and index is the linear sector stored there.
            const int32_t index = order[static_cast<size_t>(k)];
            const int32_t head = slot % shape.heads;
            entry[0] = static_cast<uint8_t>(slot / shape.heads);
            entry[1] = static_cast<uint8_t>(head);
            entry[2] = static_cast<uint8_t>(index + 1);
            entry[3] = size_code;
            entry[4] = 1;                                // MFM
            entry[7] = static_cast<uint8_t>(head << 2);  // ST0: the head
            entry[10] = nfd_medium_byte(shape);
            // Data is packed after the header in table order, with no gaps for unused entries.
            std::memcpy(out->bytes + position, shape.sector(linear, slot, index),
                        static_cast<size_t>(shape.sector_bytes()));
            position += shape.sector_bytes();
        }
    }
    return 0;
}

int write_fdd(const disk_shape& shape, const uint8_t* linear,
              const container_write_options* options, container_image* out) {
    constexpr size_t header = 0xC3FC;
    // This table is 160 x 26 entries of 12 bytes starting at 0xDC, so it ends at 0xC3DC, below the
    // data at 0xC3FC.
    if (shape.tracks() > 160 || shape.sectors_per_track > 26) {
        std::puts("an FDD image holds at most 160 tracks of 26 sectors");
        return -1;
    }
    if (allocate_image(out, header + shape.linear_bytes()) < 0)
        return -1;
    // Eight bytes: the text and its terminating zero.
    std::memcpy(out->bytes, "VFD1.00", 8);
    store_le16(out->bytes + 0x8A, 0xFFFF);  // no special-read drive
    const uint8_t size_code = static_cast<uint8_t>(size_code_of(shape.bytes_per_sector));
    std::vector<int32_t> order;
    uint64_t position = header;
    for (int32_t slot = 0; slot < 160; ++slot) {
        if (slot < shape.tracks())
            track_order(shape.sectors_per_track, options, slot, &order);
        for (int32_t k = 0; k < 26; ++k) {
            uint8_t* entry = out->bytes + 0xDC + (slot * 26 + k) * 12;
            // Unused entries are filled entirely with 0xFF, their offset field included.
            if (slot >= shape.tracks() || k >= shape.sectors_per_track) {
                std::memset(entry, 0xFF, 12);
                continue;
            }
            const int32_t index = order[static_cast<size_t>(k)];
            entry[0] = static_cast<uint8_t>(slot / shape.heads);
            entry[1] = static_cast<uint8_t>(slot % shape.heads);
            entry[2] = static_cast<uint8_t>(index + 1);
            entry[3] = size_code;
            entry[4] = 0xFF;  // data stored
            entry[6] = 1;     // MFM
            entry[7] = is_high_density(shape.sectors_per_track, shape.bytes_per_sector) ? 1 : 0;
            // Each entry holds the file offset of its own sector's data, which runs on in table
            // order.
            store_le32(entry + 8, static_cast<uint32_t>(position));
            std::memcpy(out->bytes + position, shape.sector(linear, slot, index),
                        static_cast<size_t>(shape.sector_bytes()));
            position += shape.sector_bytes();
        }
    }
    return 0;
}

// DCP media types by geometry (cylinders fixed by the type).
struct dcp_type {
    uint8_t type;
    disk_shape shape;
};
// Each entry fixes all four values; write_dcp accepts a disk only when it equals one of them
// exactly.
constexpr dcp_type dcp_types[] = {
    {0x01, {77, 2, 8, 1024}}, {0x02, {80, 2, 15, 512}}, {0x03, {80, 2, 18, 512}},
    {0x04, {80, 2, 8, 512}},  {0x05, {80, 2, 9, 512}},
};

bool same_shape(const disk_shape& a, const disk_shape& b) {
    return a.cylinders == b.cylinders && a.heads == b.heads &&
           a.sectors_per_track == b.sectors_per_track && a.bytes_per_sector == b.bytes_per_sector;
}

int write_dcp(const disk_shape& shape, const uint8_t* linear, container_image* out) {
    for (const dcp_type& dcp : dcp_types) {
        if (!same_shape(dcp.shape, shape))
            continue;
        if (write_raw(shape, linear, 0xA2, out) < 0)
            return -1;
        out->bytes[0] = dcp.type;
        // One byte of 1 per track, from byte 1 on: a 2HD disk sets bytes 1 to 154.
        std::memset(out->bytes + 1, 1, static_cast<size_t>(shape.tracks()));
        out->bytes[0xA1] = 1;  // every track stored
        return 0;
    }
    std::puts("a DCP image holds only the 2HD, 2HC, 2HQ and 2DD (8 or 9 sectors) layouts");
    return -1;
}

// The only geometry that write_new lets DIP and DIM images hold.
constexpr disk_shape shape_2hd = {77, 2, 8, 1024};

int write_dip(const disk_shape& shape, const uint8_t* linear, container_image* out) {
    if (write_raw(shape, linear, 0x100, out) < 0)
        return -1;
    // Written at the start of every DIP image; the rest of the 0x100-byte header stays zero.
    static constexpr uint8_t magic[] = {0x01, 0x08, 0x00, 0x13, 0x41, 0x00, 0x01, 0x00};
    std::memcpy(out->bytes, magic, sizeof magic);
    return 0;
}

int write_dim(const disk_shape& shape, const uint8_t* linear, container_image* out) {
    if (write_raw(shape, linear, 0x100, out) < 0)
        return -1;
    out->bytes[0] = 0;  // media type 0: 2HD
    // As in write_dcp, one byte of 1 for each track, from byte 1 on.
    std::memset(out->bytes + 1, 1, static_cast<size_t>(shape.tracks()));
    std::memcpy(out->bytes + 0xAB, "DIFC HEADER  ", 13);
    return 0;
}

}  // namespace

// Copies the original file and replaces only the sectors it stores, each at its recorded offset.
// Every other byte, headers and tables included, stays as it was.
int disk_container_write_back(const disk_container* container, const uint8_t* file, size_t size,
                              const uint8_t* linear, const char* name, container_image* out) {
    // Nothing is built before every sector is known to fit.
    const size_t length = static_cast<size_t>(container->bytes_per_sector);
    // A sector the file does not store reads back as its fill byte or as zero. If linear holds
    // anything else there, the disk cannot be written back. This check runs before any allocation,
    // so out is untouched on failure.
    for (int32_t i = 0; i < container->sector_count; ++i) {
        const container_sector& sector = container->sectors[i];
        if (sector.source == sector_source::stored)
            continue;
        const uint8_t kept = sector.source == sector_source::filled ? sector.fill : 0;
        if (all_bytes(linear + static_cast<size_t>(i) * length, length, kept))
            continue;
        // Example: with 8 sectors per track and 2 heads, sector 20 is on track 2, which is
        // cylinder 1, head 0, record 5.
        const int32_t track = i / container->sectors_per_track;
        std::printf(
            "%s image '%s' does not store cylinder %d, head %d, record %d; writing it "
            "would need the file to grow\n",
            container_kind_title(container->kind), name, track / container->heads,
            track % container->heads, i % container->sectors_per_track + 1);
        return -1;
    }
    if (allocate_image(out, size) < 0)
        return -1;
    std::memcpy(out->bytes, file, size);
    // The copy keeps everything from the file; only stored sectors are overwritten with linear's
    // data.
    for (int32_t i = 0; i < container->sector_count; ++i) {
        const container_sector& sector = container->sectors[i];
        if (sector.source == sector_source::stored)
            std::memcpy(out->bytes + sector.offset, linear + static_cast<size_t>(i) * length,
                        length);
    }
    return 0;
}

int disk_container_write_new(container_kind target, int32_t cylinders, int32_t heads,
                             int32_t sectors_per_track, int32_t bytes_per_sector,
                             const uint8_t* linear, const container_write_options* options,
                             container_image* out) {
    *out = {};
    const disk_shape shape = {cylinders, heads, sectors_per_track, bytes_per_sector};
    // out is emptied first, so every failure below leaves it empty. These limits keep each
    // cylinder and record number within the single bytes the D88, NFD and FDD entries store them
    // in.
    if (size_code_of(bytes_per_sector) < 0 || cylinders < 1 || heads < 1 || heads > 2 ||
        sectors_per_track < 1 || sectors_per_track > 255 || cylinders > 255) {
        std::printf("no container holds a disk of %d cylinders, %d heads, %d sectors of %d bytes\n",
                    cylinders, heads, sectors_per_track, bytes_per_sector);
        return -1;
    }
    // A one-sided disk is refused by D88, NFD and FDD: those cases break to the message after the
    // switch.
    const bool two_sided = heads == 2;
    switch (target) {
        // Both kinds are written as FDI.
        case container_kind::plain:
        case container_kind::fdi:
            return write_fdi(shape, linear, out);
        case container_kind::hdm:
            return write_raw(shape, linear, 0, out);
        case container_kind::d88:
            // The 164-track limit is the room in the D88 track table.
            if (two_sided && shape.tracks() <= 164)
                return write_d88(shape, linear, options, out);
            break;
        case container_kind::nfd0:
        // Both NFD kinds are written in the R0 layout.
        case container_kind::nfd1:
            if (two_sided)
                return write_nfd0(shape, linear, options, out);
            break;
        case container_kind::fdd:
            if (two_sided)
                return write_fdd(shape, linear, options, out);
            break;
        case container_kind::dcp:
            return write_dcp(shape, linear, out);
        case container_kind::dip:
        case container_kind::dim:
            if (same_shape(shape, shape_2hd))
                return target == container_kind::dip ? write_dip(shape, linear, out)
                                                     : write_dim(shape, linear, out);
            std::printf(
                "a %s image holds only 2HD disks (77 cylinders, 2 heads, 8 sectors of "
                "1024 bytes)\n",
                container_kind_title(target));
            return -1;
    }
    std::printf("a %s image cannot hold a disk of %d cylinders, %d heads, %d sectors of %d bytes\n",
                container_kind_title(target), cylinders, heads, sectors_per_track,
                bytes_per_sector);
    return -1;
}
