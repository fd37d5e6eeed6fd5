// Shared pieces of the fuzz targets: reading an input field by field, the base disk images
// and their regions, tiny tile sheets and map records made from input bytes, the pick of the
// inputs that run a target's costly parts, a scratch folder and the files read back from it,
// and a quiet stdout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/fat_volume.h"
#include "maps/map_catalogue.h"
#include "maps/map_cells.h"
#include "tiles/tile_sheet.h"

// The container header length every target uses, as the program does.
constexpr uint32_t fuzz_header_offset = 4096;

// An input read one field at a time. Past its end every byte reads as 0, so that any
// input, however short, describes a whole case.
struct fuzz_input {
    const uint8_t* data;
    size_t size;
    size_t used;
};

uint8_t fuzz_take_byte(fuzz_input* input);
uint32_t fuzz_take_le32(fuzz_input* input);
// Fills out with the next count bytes of the input, zeros past its end.
void fuzz_take_bytes(fuzz_input* input, uint8_t* out, size_t count);
size_t fuzz_bytes_left(const fuzz_input* input);

// count bytes of a fixed pseudo-random pattern chosen by seed: seeds and base images that
// are the same on every run.
std::vector<uint8_t> fuzz_pattern(size_t count, uint32_t seed);

// The disk layouts, in the order of their layout byte: 1232, 1440 and 1280 sectors.
constexpr int fuzz_layout_count = 3;

// The base image of a layout (a whole image file behind a zero container header): the five
// game files, small, and the folders SUB and SUB/DEEP, each with a file; SUB/DEEP/MORE
// leads back to SUB, a folder loop.
std::vector<uint8_t> fuzz_base_image(int layout);

// The parts of a disk a patch names by its region byte (modulo the count).
enum class fuzz_region { boot_sector, fats, root_directory, data_area };
constexpr int fuzz_region_count = 4;

// A region's byte range inside the image file.
struct fuzz_span {
    size_t start;
    size_t length;
};
fuzz_span fuzz_region_span(const fat_volume* volume, fuzz_region region);

// A shape sheet of 16 x 10 tiles as the user's pictures give one, and its mask sheet, from
// the input: a description byte (bits 0-1 tile width - 1, bits 2-3 tile height - 1,
// bits 4-6 the bit count, 1, 4, 8, 16, 24 or 32 (modulo 6), bit 7 no mask sheet), then the
// palette of 2^bits entries (up to 8 bits), the shape pixels, and one byte per mask pixel
// (see-through when odd). Buffers come from malloc at their exact sizes; the sheets must be
// empty. False when memory ran out.
bool fuzz_take_sheets(fuzz_input* input, tile_sheet* shapes, tile_sheet* masks);

// A map record from the next 4096 + 512 bytes: the tile grid, then the NPC table.
void fuzz_take_map_record(fuzz_input* input, map_record* record);

// The record the tiled_import target compares its maps with, the same on every run: a pattern
// of tile bytes (shores, planet bytes and bytes without a picture among them) and of NPC
// entries, about half of them used, some off the grid; Pluto's fixed entries, and none on the
// other world maps, as the game gives them.
void fuzz_import_record(int row, map_record* record);
// The game's tile size over no pixels, as the import compares with: the export needs only the
// size and colours.
tile_sheet fuzz_import_sheet();

// What the map targets read first: a flag byte (bits 0-2 time doors, no NPCs, no shores; the
// rest the target's own), a map byte (the catalogue row, modulo 31), then (fuzz_take_map_body)
// the map record and the sheets.
struct fuzz_map_case {
    uint8_t flags;
    int row;
    draw_options options;
};
fuzz_map_case fuzz_take_map_choice(fuzz_input* input);
// The map record, then the sheets (fuzz_take_sheets, which must be given empty sheets).
void fuzz_take_map_body(fuzz_input* input, map_record* record, tile_sheet* shapes,
                        tile_sheet* masks);

// A hash of an input's bytes, the same on every run.
uint64_t fuzz_input_hash(const uint8_t* data, size_t size);

// True for about one hash in `odds` (its bits from 16 * part up), unless that input's part ran
// a short while ago: libFuzzer runs some inputs more than once (a mutation can leave an input
// as it was, as shuffling a run of zeros does), and a costly part gives nothing new the second
// time.
bool fuzz_costly_path_picked(uint64_t hash, uint64_t odds, int part);

// Whether an input also makes one of a target's costly outputs (part 0, 1, 2: each picked
// independently): on every input when replaying; when fuzzing, on about one input in `odds`,
// picked by the input's hash, so that an input always does the same and a failure there
// reproduces from the saved input (fuzz_costly_path_picked).
inline bool fuzz_takes_costly_path([[maybe_unused]] const uint8_t* data,
                                   [[maybe_unused]] size_t size, [[maybe_unused]] uint64_t odds,
                                   [[maybe_unused]] int part = 0) {
#ifdef VORNAKEST_FUZZ_REPLAY
    return true;
#else
    return fuzz_costly_path_picked(fuzz_input_hash(data, size), odds, part);
#endif
}

// A folder of this process for the targets' scratch files, in memory where the system has
// a memory file system; made on the first call and removed with its files at exit.
const std::string& fuzz_scratch_folder();

// A file the program writes and the target reads back into memory. Where the system allows,
// it is a named pipe in the scratch folder that this process holds open for reading: the
// program writes it directly, as any file that is not a regular one (no temporary file, link or
// rename), and its bytes wait in the pipe, which holds more than any file the targets write.
// Elsewhere it is a regular file.
struct fuzz_output {
    std::string path;
    int pipe_fd;  // the pipe's reading end, or -1 for a regular file
    std::vector<uint8_t> bytes;
};

// Makes the output NAME in the scratch folder.
void fuzz_make_output(const char* name, fuzz_output* output);

// Reads what the program wrote since the last call into output->bytes.
void fuzz_read_output(fuzz_output* output);

// Sends the program's standard output to /dev/null (unless FUZZ_SHOW_OUTPUT is set), so
// that fuzzing is not bound by console output.
void silence_stdout();

// Aborts with the message on standard error: a property of the code under test failed.
[[noreturn]] void fuzz_fail(const char* what);
