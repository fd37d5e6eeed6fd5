// PC-98 floppy image containers: recognising a container by its content, finding where each
// sector of the disk lies in it, and writing a disk back into the same container or into
// another one. Pure functions over byte buffers; nothing here opens a file.
//
// The disk a FAT12 volume reads is "linear": sector (c * heads + h) * sectors_per_track + R - 1
// of the disk at that index times the sector size. A container may store its sectors anywhere,
// in any order, as a fill byte, or not at all; disk_container records for each linear sector
// where its data is.
#pragma once

#include <cstddef>
#include <cstdint>

enum class container_kind : uint8_t {
    plain,  // a header of a length given by the caller, then the sectors; header never read
    fdi,    // 4096-byte header (filled, or zeros as older writers left it), then the sectors
    hdm,    // raw sectors, nothing else
    d88,    // disk header with a track table, a 16-byte header in front of every sector
    nfd0,   // T98-Next r0: fixed table of sector IDs, then the data in table order
    nfd1,   // T98-Next r1: table of track records, then the data slot by slot
    fdd,    // Virtual98 VFD1.00: sector map with a data pointer or fill byte per sector
    dcp,    // Disk Copy Pro: media byte, map of stored tracks, then those tracks
    dip,    // 256-byte header, then a raw 2HD disk
    dim,    // media byte, map of stored tracks, "DIFC HEADER", then those tracks
};

// How a sector of the disk is held by its container.
enum class sector_source : uint8_t {
    stored,  // its data lies at offset in the file
    filled,  // not stored: every byte is fill (an FDD entry without data)
    missing  // not in the container at all; read as zeros
};

struct container_sector {
    uint32_t offset;  // stored: byte position of the data in the container file
    sector_source source;
    uint8_t fill;
};

struct disk_container {
    container_kind kind;
    bool header_filled;  // FDI: the header's geometry fields describe the disk
    int32_t cylinders;
    int32_t heads;
    int32_t sectors_per_track;
    int32_t bytes_per_sector;
    int32_t sector_count;       // cylinders * heads * sectors_per_track
    int32_t missing_count;      // sectors whose source is missing
    uint32_t data_offset;       // where the sectors start when contiguous (plain, fdi, hdm, dip)
    bool contiguous;            // every sector stored, in linear order from data_offset
    container_sector* sectors;  // owned: sector_count entries in linear order
};

// The name the user types and the messages print ("d88" / "D88").
const char* container_kind_name(container_kind kind);
const char* container_kind_title(container_kind kind);
// 0 and the kind for one of the names --container takes, or -1.
int container_kind_parse(const char* name, container_kind* kind);
// The container that the extension of a file name names (".d98" -> d88), or -1 when none does.
int container_kind_of_extension(const char* path, container_kind* kind);

// Recognises the container of a whole file by its content and locates every sector. Prints
// one warning per kind of oddity (protection sectors, duplicates, odd IDs, missing sectors)
// and one per deleted-data or CRC-error sector. 0, or -1 after printing why, naming the file
// as name; for a file that fits no container that is "unsupported image" and a line of what
// was tried. The record is all zero after a failure.
int disk_container_recognise(disk_container* container, const uint8_t* file, size_t size,
                             const char* name);
// The plain reading: header_offset bytes of header, whatever they hold, then the sectors of a
// disk of disk_bytes bytes with the given geometry. 0, or -1 (memory) with a line.
int disk_container_plain(disk_container* container, uint32_t header_offset, int32_t cylinders,
                         int32_t heads, int32_t sectors_per_track, int32_t bytes_per_sector);
void disk_container_free(disk_container* container);

// Total bytes of the linear disk (fits 32 bits for every container accepted).
uint32_t disk_container_linear_size(const disk_container* container);
// Copies the linear disk out of the container file into linear (linear_size bytes).
void disk_container_copy_linear(const disk_container* container, const uint8_t* file,
                                uint8_t* linear);
// 0 when the count linear sectors from first are all in the container; otherwise prints
// "<title> image 'name' has no sector at cylinder C, head H, record R" for the first that is
// not (without the quoted name when name is null), and returns -1.
int disk_container_require(const disk_container* container, int32_t first, int32_t count,
                           const char* name);

// A container file built by a writer; bytes is owned (malloc).
struct container_image {
    uint8_t* bytes;
    size_t size;
};
void container_image_free(container_image* image);

// Writes the linear disk back into the container it was read from: the same bytes, with the
// data of every stored sector replaced by the linear disk's. Refused (-1, a line naming the
// sector) where a sector the container does not store (fill byte, left-out track) changed.
int disk_container_write_back(const disk_container* container, const uint8_t* file, size_t size,
                              const uint8_t* linear, const char* name, container_image* out);

struct container_write_options {
    bool shuffle;  // D88, NFD, FDD: store the sectors of each track in a scrambled order
    uint32_t seed;
};
// Writes the linear disk with the given geometry into a new container of kind target, laid out
// as its usual writers do. Refused (-1, a line) where the container cannot hold the geometry
// (DIP and DIM only 2HD; DCP only its media table). plain is written as FDI with its header.
int disk_container_write_new(container_kind target, int32_t cylinders, int32_t heads,
                             int32_t sectors_per_track, int32_t bytes_per_sector,
                             const uint8_t* linear, const container_write_options* options,
                             container_image* out);
