// Writes synthetic FAT12 floppy images in the three layouts the program accepts, for the
// demo disk and the tests. Files go into the root directory, each in one contiguous run
// of clusters, in the order given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class fat12_layout {
    sectors_1232,  // 1,261,568 bytes: 77 x 2 x 8 sectors of 1024 bytes
    sectors_1440,  // 737,280 bytes: 80 x 2 x 9 sectors of 512 bytes
    sectors_1280,  // 655,360 bytes: 80 x 2 x 8 sectors of 512 bytes
};

struct fat12_file {
    std::string name;  // "MAP.DAT"; stored as given (letter case kept)
    std::vector<uint8_t> data;
};

// The whole image file: header_size bytes of container header (zeros), then the sectors.
// Throws std::runtime_error when the files do not fit.
std::vector<uint8_t> build_fat12_image(fat12_layout layout, const std::vector<fat12_file>& files,
                                       uint32_t header_size = 4096);
