// Shared by the container readers: the sector records of the containers that give every sector
// its own ID (D88, NFD, FDD), and how they are placed on the linear disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/disk_container.h"

// Largest sector count of one track accepted from a header; PC-98 disks have at most 26.
constexpr uint32_t container_max_track_sectors = 64;
// Largest size code: 128 << 7 = 16384 bytes.
constexpr uint32_t container_max_size_code = 7;

// One sector as its container describes it.
struct sector_record {
    int32_t slot;  // cylinder * heads + head of the track the container files it under
    uint8_t cylinder, head, record, size_code;  // its ID fields
    sector_source source;                       // stored or filled
    uint32_t offset;                            // stored: position of the data
    uint32_t length;                            // stored: bytes of data present there
    uint8_t fill;
    bool deleted;  // deleted-data mark
    bool crc_error;
};

// What a reader found: the records and what it knows of the medium.
struct container_records {
    container_kind kind;
    int32_t heads;             // 2, or 1 for single-sided D88 media
    int32_t medium_cylinders;  // cylinders the declared medium has, or 0 when not declared
    std::vector<sector_record> sectors;
};

// The readers: 0 with the records filled in, or -1 after printing why.
int read_d88_records(const uint8_t* file, size_t size, const char* name, container_records* out);
int read_nfd0_records(const uint8_t* file, size_t size, const char* name, container_records* out);
int read_nfd1_records(const uint8_t* file, size_t size, const char* name, container_records* out);
int read_fdd_records(const uint8_t* file, size_t size, const char* name, container_records* out);

// Chooses the geometry from the records (the most common size code, the sectors 1..n most
// tracks have), places each record by its slot and record number, warns about the rest. 0, or
// -1 after printing why.
int place_sector_records(const container_records* records, const char* name,
                         disk_container* container);

// Allocates container->sectors for the geometry already set, all missing. 0 or -1 (memory).
int allocate_container_sectors(disk_container* container);
