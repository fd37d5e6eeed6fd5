// Writes the seed inputs of the fuzz targets into a folder, one subfolder per target:
// small images in the three disk layouts (with a folder tree, a scattered and a looping
// cluster chain), the demo disk with several drawing choices, and BMP files written by the
// program's own writer at every bit count. Everything is made here, so no seed is stored.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "demo_content.h"
#include "fat12_builder.h"
#include "fuzz_support.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

void save(const fs::path& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

bytes pattern(size_t count, uint32_t seed) {
    bytes data(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

bytes compact(const bytes& image, const bytes& control = {}) {
    bytes out(image.size() + 1);
    out.resize(compact_fuzz_image(image.data(), image.size(), out.data()));
    out.insert(out.begin(), control.begin(), control.end());
    return out;
}

uint32_t root_entry_cluster(const bytes& image, fat12_layout layout, uint32_t index) {
    const uint8_t* entry = image.data() + fat12_root_entry_offset(layout, index);
    return entry[26] | entry[27] << 8;
}

// The five game files, small, and two one-cluster files that become the folders SUB and
// SUB/DEEP, with a file inside each.
bytes small_image(fat12_layout layout) {
    const uint32_t cluster_bytes = fat12_geometry_of(layout).cluster_bytes();
    std::vector<fat12_file> files = {
        {"MAP.DAT", pattern(5000, 1)},    {"HEAP.DAT", pattern(1100, 2)},
        {"U2TILE.BIN", pattern(1536, 3)}, {"u2tile.bi1", pattern(512, 4)},
        {"U2TILE.BI2", pattern(700, 5)},  {"SUB", bytes(cluster_bytes)},
        {"DEEP", bytes(cluster_bytes)},   {"INNER.TXT", pattern(40, 6)},
    };
    bytes image = build_fat12_image(layout, files);
    const uint32_t sub = root_entry_cluster(image, layout, 5);
    const uint32_t deep = root_entry_cluster(image, layout, 6);
    const uint32_t inner = root_entry_cluster(image, layout, 7);
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 5), "SUB        ", 0x10, sub,
                    cluster_bytes);
    // DEEP and INNER.TXT move from the root into the folders.
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 6),
                    "\xE5"
                    "EEP       ",
                    0x10, deep, 0);
    fat12_put_entry(image.data() + fat12_root_entry_offset(layout, 7),
                    "\xE5"
                    "NNER   TXT",
                    0x20, inner, 40);
    uint8_t* sub_entries = image.data() + fat12_cluster_offset(layout, sub);
    fat12_put_entry(sub_entries, ".          ", 0x10, sub, 0);
    fat12_put_entry(sub_entries + 32, "..         ", 0x10, 0, 0);
    fat12_put_entry(sub_entries + 64, "DEEP       ", 0x10, deep, cluster_bytes);
    uint8_t* deep_entries = image.data() + fat12_cluster_offset(layout, deep);
    fat12_put_entry(deep_entries, "INNER   TXT", 0x20, inner, 40);
    fat12_put_entry(deep_entries + 32, "MORE       ", 0x10, sub, 64);
    return image;
}

void disk_seeds(const fs::path& folder, const fs::path& whole_folder) {
    const fat12_layout layouts[] = {fat12_layout::sectors_1232, fat12_layout::sectors_1440,
                                    fat12_layout::sectors_1280};
    for (int i = 0; i < 3; ++i) {
        save(folder / ("small-layout" + std::to_string(i)), compact(small_image(layouts[i])));
    }
    // HEAP.DAT's three clusters out of order, then in a loop.
    const fat12_layout layout = fat12_layout::sectors_1232;
    bytes scattered =
        build_fat12_image(layout, {{"HEAP.DAT", pattern(3000, 7)}, {"MAP.DAT", pattern(900, 8)}});
    fat12_set_cluster(scattered, layout, 2, 4);
    fat12_set_cluster(scattered, layout, 4, 3);
    fat12_set_cluster(scattered, layout, 3, 0xFFF);
    save(folder / "scattered-chain", compact(scattered));
    fat12_set_cluster(scattered, layout, 4, 2);
    save(folder / "looping-chain", compact(scattered));
    save(folder / "odd-size", bytes{3, 'n', 'o', 't', ' ', 'a', ' ', 'd', 'i', 's', 'k'});
    // Whole images are taken as they are; they are replayed but too large to mutate well.
    save(whole_folder / "whole-1280", small_image(fat12_layout::sectors_1280));
}

void pipeline_seeds(const fs::path& folder) {
    const bytes demo = make_demo_image();
    struct choice {
        uint8_t flags;
        uint8_t map;
    };
    // Legends, a time door period, a town, Mercury (inner planet tiles), Pluto (fixed NPCs);
    // the last two written as PNG.
    const choice choices[] = {{0, 0}, {2, 4}, {12, 1}, {0, 14}, {1, 25}, {18, 4}, {17, 25}};
    for (const choice& c : choices) {
        save(folder / ("demo-flags" + std::to_string(c.flags) + "-map" + std::to_string(c.map)),
             compact(demo, {c.flags, c.map}));
    }
    save(folder / "small-images", compact(small_image(fat12_layout::sectors_1440), {0, 3}));
}

void bitmap_seeds(const fs::path& folder) {
    struct size {
        uint32_t width;
        uint32_t height;
    };
    const size sizes[] = {{7, 5}, {16, 10}, {33, 2}};
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        for (const size& s : sizes) {
            bitmap_header header{};
            make_bitmap_header(&header, s.width, s.height, static_cast<uint16_t>(bit_count));
            bytes pixels =
                pattern(size_t{s.width} * s.height * static_cast<size_t>((bit_count + 7) / 8),
                        static_cast<uint32_t>(bit_count));
            if (bit_count <= 8) {
                for (uint8_t& p : pixels) p = static_cast<uint8_t>(p % (1u << bit_count));
            }
            const bytes palette_bytes = pattern(size_t{4} << (bit_count <= 8 ? bit_count : 0), 99);
            const palette_entry* palette =
                bit_count <= 8 ? reinterpret_cast<const palette_entry*>(palette_bytes.data())
                               : nullptr;
            // The second form leaves both lengths 0, which the reader accepts with warnings.
            for (int zero_lengths = 0; zero_lengths < 2; ++zero_lengths) {
                if (zero_lengths != 0)
                    header.data_size = header.file_size = 0;
                char* data = nullptr;
                size_t length = 0;
                scoped_file out(open_memstream(&data, &length));
                const int result = write_bitmap(out.get(), &header, palette, pixels.data());
                out.close();  // sets data and length
                const malloc_ptr<char> data_owner(data);
                if (result != 0)
                    throw std::runtime_error("write_bitmap failed");
                save(folder /
                         ("bits" + std::to_string(bit_count) + "-" + std::to_string(s.width) + "x" +
                          std::to_string(s.height) + (zero_lengths != 0 ? "-zero-lengths" : "")),
                     bytes(data, data + length));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const char* targets[] = {"disk_image", "disk_image_whole", "bitmap_read", "render_pipeline"};
    for (const char* target : targets) {
        fs::remove_all(out / target);
        fs::create_directories(out / target);
    }
    disk_seeds(out / "disk_image", out / "disk_image_whole");
    bitmap_seeds(out / "bitmap_read");
    pipeline_seeds(out / "render_pipeline");
    std::printf("seeds written to %s\n", out.c_str());
    return 0;
}
