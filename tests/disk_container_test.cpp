// The container module on synthetic disks: every container and geometry written and read back,
// write-back in place, and hostile headers refused or warned about with their lines.
#include "disk/disk_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "disk_fixtures.h"
#include "test_support.h"

namespace {

// A disk geometry; linear_bytes is the size of all sectors laid end to end, 1261568 for 2HD.
struct shape {
    const char* what;
    int32_t cylinders, heads, sectors, bytes;
    uint32_t linear_bytes() const {
        return static_cast<uint32_t>(cylinders * heads * sectors * bytes);
    }
};
const shape shapes[] = {
    {"2HD", 77, 2, 8, 1024},
    {"2DD 9 sectors", 80, 2, 9, 512},
    {"2DD 8 sectors", 80, 2, 8, 512},
};
// The kinds this test writes; nfd1 is covered by build_nfd1 below.
const container_kind all_kinds[] = {container_kind::fdi,  container_kind::hdm, container_kind::d88,
                                    container_kind::nfd0, container_kind::fdd, container_kind::dcp,
                                    container_kind::dip,  container_kind::dim};

// DIP and DIM take only the 2HD shape, so the round-trip test skips them for the others.
bool only_2hd(container_kind kind) {
    return kind == container_kind::dip || kind == container_kind::dim;
}

std::vector<uint8_t> write_new(container_kind kind, const shape& s,
                               const std::vector<uint8_t>& linear, bool shuffle = false) {
    // The module must write without printing anything.
    container_write_options options{shuffle, 7};
    container_image image{};
    std::string output = capture_stdout([&] {
        EXPECT_EQ(disk_container_write_new(kind, s.cylinders, s.heads, s.sectors, s.bytes,
                                           linear.data(), &options, &image),
                  0);
    });
    EXPECT_EQ(output, "");
    std::vector<uint8_t> bytes(image.bytes, image.bytes + image.size);
    container_image_free(&image);
    return bytes;
}

// Recognises the file; returns what it printed, the container in *container (caller frees).
std::string recognise(const std::vector<uint8_t>& file, disk_container* container,
                      int expected = 0) {
    return capture_stdout([&] {
        EXPECT_EQ(disk_container_recognise(container, file.data(), file.size(), "x"), expected);
    });
}

std::vector<uint8_t> linear_of(const disk_container& container, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> linear(disk_container_linear_size(&container));
    disk_container_copy_linear(&container, file.data(), linear.data());
    return linear;
}

// For each shape, kind and sector order, the recognised geometry must match what was written and
// the sectors must read back unchanged; only FDI reports a filled header, and no sector may be
// missing.
TEST(DiskContainer, EveryContainerAndGeometryReadsBackTheSectorsWritten) {
    for (const shape& s : shapes) {
        const std::vector<uint8_t> linear = pattern_bytes(s.linear_bytes(), 11);
        for (container_kind kind : all_kinds) {
            if (only_2hd(kind) && s.cylinders != 77)
                continue;
            for (bool shuffle : {false, true}) {
                SCOPED_TRACE(std::string(s.what) + " " + container_kind_name(kind) +
                             (shuffle ? " shuffled" : ""));
                const std::vector<uint8_t> file = write_new(kind, s, linear, shuffle);
                disk_container container{};
                EXPECT_EQ(recognise(file, &container), "");
                EXPECT_EQ(container.kind, kind);
                EXPECT_EQ(container.cylinders, s.cylinders);
                EXPECT_EQ(container.heads, s.heads);
                EXPECT_EQ(container.sectors_per_track, s.sectors);
                EXPECT_EQ(container.bytes_per_sector, s.bytes);
                EXPECT_EQ(container.missing_count, 0);
                EXPECT_EQ(container.header_filled, kind == container_kind::fdi);
                EXPECT_TRUE(linear_of(container, file) == linear);
                disk_container_free(&container);
            }
        }
    }
}

// On the 2HD shape, write-back replaces the sector data in a shuffled file of each kind and keeps
// its size; writing the old data back must then restore the original file byte for byte.
TEST(DiskContainer, WriteBackChangesOnlyTheSectorsData) {
    const shape& s = shapes[0];
    const std::vector<uint8_t> linear = pattern_bytes(s.linear_bytes(), 3);
    const std::vector<uint8_t> changed = pattern_bytes(s.linear_bytes(), 4);
    for (container_kind kind : all_kinds) {
        SCOPED_TRACE(container_kind_name(kind));
        const std::vector<uint8_t> file = write_new(kind, s, linear, true);
        disk_container container{};
        recognise(file, &container);
        container_image out{};
        EXPECT_EQ(disk_container_write_back(&container, file.data(), file.size(), changed.data(),
                                            "x", &out),
                  0);
        std::vector<uint8_t> written(out.bytes, out.bytes + out.size);
        container_image_free(&out);
        ASSERT_EQ(written.size(), file.size());
        EXPECT_TRUE(linear_of(container, written) == changed);
        // Every byte that is not sector data is as it was: putting the old data back gives
        // the old file.
        container_image back{};
        EXPECT_EQ(disk_container_write_back(&container, written.data(), written.size(),
                                            linear.data(), "x", &back),
                  0);
        EXPECT_TRUE(std::vector<uint8_t>(back.bytes, back.bytes + back.size) == file);
        container_image_free(&back);
        disk_container_free(&container);
    }
}

TEST(DiskContainer, AnFdiHeaderOfZerosAndARawDiskAreReadAsBefore) {
    // With an all-zero 4096-byte FDI header the geometry comes from the data size alone, here 80 ×
    // 2 × 9 × 512 = 737280, giving 9 sectors.
    const shape& s = shapes[1];
    const std::vector<uint8_t> linear = pattern_bytes(s.linear_bytes(), 5);
    std::vector<uint8_t> zeros(4096);
    zeros.insert(zeros.end(), linear.begin(), linear.end());
    disk_container container{};
    EXPECT_EQ(recognise(zeros, &container), "");
    EXPECT_EQ(container.kind, container_kind::fdi);
    EXPECT_FALSE(container.header_filled);
    EXPECT_TRUE(container.contiguous);
    EXPECT_EQ(container.data_offset, 4096u);
    EXPECT_EQ(container.sectors_per_track, 9);
    disk_container_free(&container);
    // The same bytes without the header are a raw HDM disk starting at offset 0.
    EXPECT_EQ(recognise(linear, &container), "");
    EXPECT_EQ(container.kind, container_kind::hdm);
    EXPECT_EQ(container.data_offset, 0u);
    disk_container_free(&container);
}

TEST(DiskContainer, AFileThatFitsNoContainerSaysWhatWasTried) {
    disk_container container{};
    // 1000 bytes fit no container and no raw size, so the message lists what was tried and
    // recognition returns -1.
    EXPECT_EQ(recognise(std::vector<uint8_t>(1000), &container, -1),
              "unsupported image 'x'\n"
              "(1,000 bytes: not NFD, FDD, DIM, FDI, D88, DIP or DCP, nor a raw disk of "
              "1,261,568, 737,280, 655,360, 1,228,800 or 1,474,560 bytes)\n");
    // 655872 bytes are 512 + 655360, a listed raw size behind 512 extra bytes, so the message
    // suggests --header-size 512.
    EXPECT_EQ(recognise(std::vector<uint8_t>(512 + 655360), &container, -1),
              "unsupported image 'x'\n"
              "(655,872 bytes: not NFD, FDD, DIM, FDI, D88, DIP or DCP, nor a raw disk of "
              "1,261,568, 737,280, 655,360, 1,228,800 or 1,474,560 bytes; a raw disk behind a "
              "header of 512 bytes: try --header-size 512)\n");
    // A refused file leaves no sector table.
    EXPECT_EQ(container.sectors, nullptr);
}

// Positions in an unshuffled 2HD D88 written by the module: header 0x2B0, then records of
// 16 + 1024 bytes, track by track.
size_t d88_record(int32_t slot, int32_t index) {
    // Slot is cylinder × 2 + head and index is the record number minus one. Slot 4, index 2 is
    // cylinder 2, head 0, record 3, at 0x2B0 + 34 × 1040 = 36048.
    return 0x2B0 + static_cast<size_t>(slot * 8 + index) * (16 + 1024);
}

// One damaged file: damage is applied to a fresh 2HD container of the kind, result is the code
// recognition must return and output the exact text it must print.
struct hostile_case {
    const char* what;
    container_kind kind;
    void (*damage)(std::vector<uint8_t>& file);
    int result;
    const char* output;
};

// In the D88 cases, table entry n at 0x20 + 4n is slot n, so entry 3 is cylinder 1, head 1;
// 0x7FFFFFF0 is 2147483632 against a disk of 688 + 1232 × 1040 = 1281968 bytes. In a record, byte
// 0 is the ID cylinder, byte 2 the record number, byte 3 the size code, and the 16-bit value at +4
// the track's sector count. In the NFD case the claimed data runs 1330704 − 1329680 = 1024 bytes
// past the end.
const hostile_case hostile_cases[] = {
    {"track table past the end", container_kind::d88,
     [](std::vector<uint8_t>& f) { store_le32(f.data() + 0x20 + 4 * 3, 0x7FFFFFF0); }, -1,
     "D88 image 'x': the track table entry of cylinder 1, head 1 points outside the disk (offset "
     "2147483632, disk 1281968 bytes)\n"},
    {"header claiming 4 GB", container_kind::d88,
     [](std::vector<uint8_t>& f) { store_le32(f.data() + 0x1C, 0xFFFFFFFF); }, -1,
     "D88 image 'x' claims 4294967295 bytes; the file holds 1281968\n"},
    {"size code 8", container_kind::d88,
     [](std::vector<uint8_t>& f) { f[d88_record(4, 2) + 3] = 8; }, -1,
     "D88 image 'x': cylinder 2, head 0, record 3 has size code 8\n"},
    {"size code 7: a sector of another size", container_kind::d88,
     [](std::vector<uint8_t>& f) { f[d88_record(4, 2) + 3] = 7; }, 0,
     "warning: D88 image 'x': 1 sectors of another size or record number ignored (first: "
     "cylinder 2, head 0, record 3)\n"
     "warning: D88 image 'x': 1 sectors missing (first: cylinder 2, head 0, record 3); read as "
     "zeros\n"},
    {"duplicated address", container_kind::d88,
     [](std::vector<uint8_t>& f) { f[d88_record(6, 5) + 2] = 2; }, 0,
     "warning: D88 image 'x': 1 sectors repeat an address; the first copy is used (first: "
     "cylinder 3, head 0, record 2)\n"
     "warning: D88 image 'x': 1 sectors missing (first: cylinder 3, head 0, record 6); read as "
     "zeros\n"},
    {"zero-length track", container_kind::d88,
     [](std::vector<uint8_t>& f) { store_le16(f.data() + d88_record(9, 0) + 4, 0); }, 0,
     "warning: D88 image 'x': 8 sectors missing (first: cylinder 4, head 1, record 1); read as "
     "zeros\n"},
    {"deleted mark and CRC error", container_kind::d88,
     [](std::vector<uint8_t>& f) {
         // Byte 7 of record 2 on cylinder 0, head 0 gives the deleted-data mark.
         f[d88_record(0, 1) + 7] = 0x10;
         // Byte 8 of record 3 gives the CRC error; both sectors are still read, so recognition
         // succeeds with two warnings.
         f[d88_record(0, 2) + 8] = 0xB0;
     },
     0,
     "warning: D88 image 'x': cylinder 0, head 0, record 2 has a deleted-data mark; its data is "
     "used\n"
     "warning: D88 image 'x': cylinder 0, head 0, record 3 was read with a CRC error; its data is "
     "used\n"},
    {"odd cylinder ID", container_kind::d88,
     [](std::vector<uint8_t>& f) { f[d88_record(2, 0)] = 40; }, 0,
     "warning: D88 image 'x': 1 sectors carry another track's ID (first: ID cylinder 40, head 0, "
     "record 1 on cylinder 1, head 0); placed by their track\n"},
    {"sector count far too large", container_kind::d88,
     [](std::vector<uint8_t>& f) { store_le16(f.data() + d88_record(1, 0) + 4, 0x7FFF); }, -1,
     "D88 image 'x': the track of cylinder 0, head 1 claims 32767 sectors\n"},
    {"two slots sharing a track", container_kind::d88,
     [](std::vector<uint8_t>& f) { store_le32(f.data() + 0x24, load_le32(f.data() + 0x20)); }, -1,
     "D88 image 'x': two track slots point at offset 688\n"},
    {"NFD header size of 4 GB", container_kind::nfd0,
     [](std::vector<uint8_t>& f) { store_le32(f.data() + 0x110, 0xFFFFFFFF); }, -1,
     "NFD r0 image 'x': header size 4294967295 outside 68096 to the file's 1329680 bytes\n"},
    {"NFD entries claiming more than the file", container_kind::nfd0,
     [](std::vector<uint8_t>& f) { f[0x120 + 16 * 3 + 3] = 7; }, -1,
     "NFD r0 image 'x': the data of cylinder 76, head 0 runs to byte 1330704; the file holds "
     "1329680\n"},
    {"FDD data pointer outside the file", container_kind::fdd,
     [](std::vector<uint8_t>& f) { store_le32(f.data() + 0xDC + 12 * 27 + 8, 0xFFFFFF00); }, -1,
     "FDD image 'x': the data of cylinder 0, head 1, record 2 lies outside the file (offset "
     "4294967040)\n"},
    {"FDD fill-byte sector", container_kind::fdd,
     [](std::vector<uint8_t>& f) { f[0xDC + 12 * 27 + 4] = 0xE5; }, 0, ""},
    {"DIM of another media type", container_kind::dim, [](std::vector<uint8_t>& f) { f[0] = 3; },
     -1, "DIM image 'x' has media type 3; only type 0 (2HD) is read\n"},
    {"DCP with a track left out", container_kind::dcp,
     [](std::vector<uint8_t>& f) {
         // Entry 153, the last of 77 × 2 = 154 track entries starting at byte 1, is cleared:
         // cylinder 76, head 1, as the warning names.
         f[1 + 153] = 0;
         // The file then loses that track's 8 × 1024 = 8192 bytes, so its length matches the
         // tracks still listed.
         f.resize(f.size() - 8192);
     },
     0,
     "warning: DCP image 'x': 8 sectors missing (first: cylinder 76, head 1, record 1); read as "
     "zeros\n"},
};

// A failed recognition must leave no sector table; a successful one keeps the kind and all 77 × 2
// × 8 = 1232 sector slots, missing ones included.
TEST(DiskContainer, HostileHeadersGiveTheirLineOrWarning) {
    const shape& s = shapes[0];
    const std::vector<uint8_t> linear = pattern_bytes(s.linear_bytes(), 9);
    for (const hostile_case& c : hostile_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = write_new(c.kind, s, linear);
        c.damage(file);
        disk_container container{};
        EXPECT_EQ(recognise(file, &container, c.result), c.output);
        if (c.result < 0) {
            EXPECT_EQ(container.sectors, nullptr);
        } else {
            EXPECT_EQ(container.kind, c.kind);
            EXPECT_EQ(container.sector_count, 77 * 2 * 8);
        }
        disk_container_free(&container);
    }
}

TEST(DiskContainer, AMissingSectorIsNamedWhenNeededAndBlocksAWriteBackThatChangesIt) {
    const shape& s = shapes[0];
    const std::vector<uint8_t> linear = pattern_bytes(s.linear_bytes(), 13);
    std::vector<uint8_t> file = write_new(container_kind::d88, s, linear);
    store_le16(file.data() + d88_record(3, 0) + 4, 0);  // cylinder 1, head 1: no sectors
    disk_container container{};
    recognise(file, &container);
    std::vector<uint8_t> read = linear_of(container, file);
    // Slot 3 follows three full tracks, so its sectors are linear bytes 3 × 8 × 1024 = 24576 up to
    // 32768, and they read as zeros.
    EXPECT_TRUE(std::all_of(read.begin() + 24 * 1024, read.begin() + 32 * 1024,
                            [](uint8_t b) { return b == 0; }));
    std::string output =
        capture_stdout([&] { EXPECT_EQ(disk_container_require(&container, 0, 24, "x"), 0); });
    EXPECT_EQ(output, "");
    output = capture_stdout([&] { EXPECT_EQ(disk_container_require(&container, 20, 8, "x"), -1); });
    EXPECT_EQ(output, "D88 image 'x' has no sector at cylinder 1, head 1, record 1\n");
    // Unchanged zeros write back; a change there would need the file to grow.
    container_image out{};
    // Write-back of the same zeros succeeds and leaves the file unchanged.
    EXPECT_EQ(
        disk_container_write_back(&container, file.data(), file.size(), read.data(), "x", &out), 0);
    EXPECT_TRUE(std::vector<uint8_t>(out.bytes, out.bytes + out.size) == file);
    container_image_free(&out);
    // One changed byte in the missing track makes write-back fail, and out is left without a
    // buffer.
    read[24 * 1024 + 5] = 1;
    output = capture_stdout([&] {
        EXPECT_EQ(
            disk_container_write_back(&container, file.data(), file.size(), read.data(), "x", &out),
            -1);
    });
    EXPECT_EQ(
        output,
        "D88 image 'x' does not store cylinder 1, head 1, record 1; writing it would need the "
        "file to grow\n");
    EXPECT_EQ(out.bytes, nullptr);
    disk_container_free(&container);
}

// An NFD r1 file built here (the module writes r0): one track record per slot, and on every
// track's second sector one retry copy of different bytes, which the reader must skip.
std::vector<uint8_t> build_nfd1(const shape& s, const std::vector<uint8_t>& linear) {
    // tracks is 160 for the 2DD 8-sector shape, giving a header of 0x3C0 + 160 × (16 + 128) =
    // 24000 bytes; sector data is appended after it.
    const size_t tracks = static_cast<size_t>(s.cylinders * s.heads);
    const size_t header = 0x3C0 + tracks * (16 + 16 * static_cast<size_t>(s.sectors));
    std::vector<uint8_t> file(header);
    // 15 bytes copy the 14 signature characters and their terminating zero.
    std::memcpy(file.data(), "T98FDDIMAGE.R1", 15);
    store_le32(file.data() + 0x110, static_cast<uint32_t>(header));
    file[0x115] = 2;
    for (size_t slot = 0; slot < tracks; ++slot) {
        const size_t track = 0x3C0 + slot * (16 + 16 * static_cast<size_t>(s.sectors));
        // Each slot's pointer in the table at 0x120 gives the offset of its track record, which
        // starts with the sector count.
        store_le32(file.data() + 0x120 + 4 * slot, static_cast<uint32_t>(track));
        store_le16(file.data() + track, static_cast<uint32_t>(s.sectors));
        for (int32_t r = 0; r < s.sectors; ++r) {
            uint8_t* entry = file.data() + track + 16 + 16 * static_cast<size_t>(r);
            entry[0] = static_cast<uint8_t>(slot / 2);
            entry[1] = static_cast<uint8_t>(slot % 2);
            entry[2] = static_cast<uint8_t>(r + 1);
            entry[3] = s.bytes == 1024 ? 3 : 2;
            // Byte 10 of the second entry is set to 1, and one extra copy of 0xAA bytes follows
            // that sector's data.
            entry[10] = r == 1 ? 1 : 0;
            // Slot s, record r lies at (s × sectors + r) × bytes in the linear disk, since slot =
            // cylinder × 2 + head.
            const size_t at = (slot * static_cast<size_t>(s.sectors) + static_cast<size_t>(r)) *
                              static_cast<size_t>(s.bytes);
            file.insert(file.end(), linear.begin() + static_cast<ptrdiff_t>(at),
                        linear.begin() + static_cast<ptrdiff_t>(at) + s.bytes);
            if (r == 1)
                file.insert(file.end(), static_cast<size_t>(s.bytes), 0xAA);
        }
    }
    return file;
}

TEST(DiskContainer, NfdR1SkipsRetryCopiesAndWritesBackItsOwnLayout) {
    // Uses the 2DD 8-sector shape, 80 cylinders. Write-back of the unchanged data must reproduce
    // the file byte for byte, retry copies and their 0xAA bytes included.
    const shape& s = shapes[2];
    const std::vector<uint8_t> linear = pattern_bytes(s.linear_bytes(), 17);
    const std::vector<uint8_t> file = build_nfd1(s, linear);
    disk_container container{};
    EXPECT_EQ(recognise(file, &container), "");
    EXPECT_EQ(container.kind, container_kind::nfd1);
    EXPECT_EQ(container.cylinders, 80);
    EXPECT_TRUE(linear_of(container, file) == linear);
    container_image out{};
    EXPECT_EQ(
        disk_container_write_back(&container, file.data(), file.size(), linear.data(), "x", &out),
        0);
    EXPECT_TRUE(std::vector<uint8_t>(out.bytes, out.bytes + out.size) == file);
    container_image_free(&out);
    disk_container_free(&container);
}

TEST(DiskContainer, ContainersThatCannotHoldTheDiskRefuse) {
    const shape& s = shapes[1];
    // All-zero sectors; only the geometry matters for these refusals.
    const std::vector<uint8_t> linear(s.linear_bytes());
    container_image out{};
    // DIP and DIM refuse 2DD with -1, print the line naming the 2HD geometry, and leave out
    // without a buffer.
    for (container_kind kind : {container_kind::dip, container_kind::dim}) {
        const std::string output = capture_stdout([&] {
            EXPECT_EQ(disk_container_write_new(kind, s.cylinders, s.heads, s.sectors, s.bytes,
                                               linear.data(), nullptr, &out),
                      -1);
        });
        EXPECT_EQ(output, std::string("a ") + container_kind_title(kind) +
                              " image holds only 2HD disks (77 cylinders, 2 heads, 8 sectors of "
                              "1024 bytes)\n");
        EXPECT_EQ(out.bytes, nullptr);
    }
    const std::string output = capture_stdout([&] {
        // DCP refuses 79 cylinders of 9 sectors, which matches none of its layouts.
        EXPECT_EQ(disk_container_write_new(container_kind::dcp, 79, 2, 9, 512, linear.data(),
                                           nullptr, &out),
                  -1);
    });
    EXPECT_EQ(output,
              "a DCP image holds only the 2HD, 2HC, 2HQ and 2DD (8 or 9 sectors) layouts\n");
}

TEST(DiskContainer, NamesAndExtensions) {
    // Kind names are lowercase only, and nfd parses as nfd0. The extension is taken from the last
    // path component and compared without regard to case: D98 gives d88, dcu gives dcp, and a dot
    // in a folder name does not count.
    container_kind kind{};
    EXPECT_EQ(container_kind_parse("d88", &kind), 0);
    EXPECT_EQ(kind, container_kind::d88);
    EXPECT_EQ(container_kind_parse("nfd", &kind), 0);
    EXPECT_EQ(kind, container_kind::nfd0);
    EXPECT_EQ(container_kind_parse("plain", &kind), -1);
    EXPECT_EQ(container_kind_parse("D88", &kind), -1);
    EXPECT_EQ(container_kind_of_extension("dir.x/disk.D98", &kind), 0);
    EXPECT_EQ(kind, container_kind::d88);
    EXPECT_EQ(container_kind_of_extension("disk.dcu", &kind), 0);
    EXPECT_EQ(kind, container_kind::dcp);
    EXPECT_EQ(container_kind_of_extension("disk.bin", &kind), -1);
    EXPECT_EQ(container_kind_of_extension("dir.d88/disk", &kind), -1);
}

}  // namespace
