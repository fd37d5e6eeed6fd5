// Writes the seed inputs of the fuzz targets into a folder, one subfolder per target:
// patches to the base disk images (a scattered, a looping and a too short cluster chain,
// changes in every region), the demo maps with tiny sheets made from the demo tiles in every
// bit count, BMP files written by the program's own writer at every bit count, and PNG
// files written by its PNG writer. Everything is made here, so no seed is stored.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap/bitmap_file.h"
#include "bytes/little_endian.h"
#include "demo_content.h"
#include "disk/disk_container.h"
#include "disk/fat_files.h"
#include "fat12_builder.h"
#include "fuzz_support.h"
#include "maps/tiled_export.h"
#include "platform/malloc_ptr.h"
#include "platform/scoped_file.h"
#include "png/png_file.h"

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

// What one of the program's writers gives for the arguments, as bytes.
template <typename Write>
bytes written_by(Write write) {
    char* data = nullptr;
    size_t length = 0;
    scoped_file out(open_memstream(&data, &length));
    const int result = write(out.get());
    out.close();  // sets data and length
    const malloc_ptr<char> data_owner(data);
    if (result != 0)
        throw std::runtime_error("a picture writer failed");
    return bytes(data, data + length);
}

// ---- disk_image: a layout byte and the patches that turn the base image into changed.

constexpr fat12_layout layouts[fuzz_layout_count] = {
    fat12_layout::sectors_1232, fat12_layout::sectors_1440, fat12_layout::sectors_1280};

bytes describe_changes(int layout, const bytes& base, const bytes& changed) {
    fat_volume volume;
    if (fat_volume_open_memory(&volume, base.data(), base.size(), "base", fuzz_header_offset) < 0)
        throw std::runtime_error("a base image does not open");
    bytes input = {static_cast<uint8_t>(layout)};
    for (int region = 0; region < fuzz_region_count; ++region) {
        const fuzz_span span = fuzz_region_span(&volume, static_cast<fuzz_region>(region));
        for (size_t i = 0; i < span.length;) {
            if (base[span.start + i] == changed[span.start + i]) {
                ++i;
                continue;
            }
            size_t length = 1;
            while (i + length < span.length && length < 255 &&
                   base[span.start + i + length] != changed[span.start + i + length]) {
                ++length;
            }
            input.push_back(static_cast<uint8_t>(region));
            uint8_t offset[4];
            store_le32(offset, static_cast<uint32_t>(i));
            input.insert(input.end(), offset, offset + 4);
            input.push_back(static_cast<uint8_t>(length));
            input.insert(input.end(), changed.begin() + static_cast<std::ptrdiff_t>(span.start + i),
                         changed.begin() + static_cast<std::ptrdiff_t>(span.start + i + length));
            i += length;
        }
    }
    fat_volume_free(&volume, 0);
    return input;
}

// Root entry 1 of the base images is HEAP.DAT, the file the round trip rewrites.
constexpr uint32_t heap_entry = 1;

uint8_t* heap_entry_bytes(bytes& image, fat12_layout layout) {
    return image.data() + fat12_root_entry_offset(layout, heap_entry);
}

void disk_seeds(const fs::path& folder, const fs::path& whole_folder) {
    // The first base image's disk in every container, behind layout byte 3 (opened as it is).
    {
        const bytes base = fuzz_base_image(0);
        const container_kind kinds[] = {
            container_kind::fdi, container_kind::hdm, container_kind::d88, container_kind::nfd0,
            container_kind::fdd, container_kind::dcp, container_kind::dip, container_kind::dim};
        for (container_kind kind : kinds) {
            const container_write_options options{kind == container_kind::d88, 5};
            container_image image{};
            if (disk_container_write_new(kind, 77, 2, 8, 1024, base.data() + fuzz_header_offset,
                                         &options, &image) < 0)
                throw std::runtime_error("a container writer failed");
            bytes input = {static_cast<uint8_t>(fuzz_layout_count)};
            input.insert(input.end(), image.bytes, image.bytes + image.size);
            container_image_free(&image);
            save(folder / (std::string("container-") + container_kind_name(kind)), input);
        }
    }
    for (int layout = 0; layout < fuzz_layout_count; ++layout) {
        save(folder / ("base-layout" + std::to_string(layout)),
             bytes{static_cast<uint8_t>(layout)});
    }
    const int layout_index = 0;
    const fat12_layout layout = layouts[layout_index];
    const bytes base = fuzz_base_image(layout_index);
    const uint32_t heap =
        fat_entry_cluster(base.data() + fat12_root_entry_offset(layout, heap_entry));
    const uint32_t free_cluster = fat12_geometry_of(layout).cluster_limit() - 1;

    // HEAP.DAT over three clusters out of order: its first, a free one at the end, its second.
    bytes scattered = base;
    store_le32(heap_entry_bytes(scattered, layout) + fat_entry_size_offset, 3000);
    fat12_set_cluster(scattered, layout, heap, free_cluster);
    fat12_set_cluster(scattered, layout, free_cluster, heap + 1);
    save(folder / "scattered-chain", describe_changes(layout_index, base, scattered));
    // The same chain back to its start.
    fat12_set_cluster(scattered, layout, heap + 1, heap);
    save(folder / "looping-chain", describe_changes(layout_index, base, scattered));
    // A recorded size far beyond the two clusters of the chain.
    bytes short_chain = base;
    store_le32(heap_entry_bytes(short_chain, layout) + fat_entry_size_offset, heap_file_size);
    save(folder / "chain-shorter-than-size", describe_changes(layout_index, base, short_chain));
    // A few bytes changed in every region.
    bytes everywhere = base;
    fat_volume volume;
    if (fat_volume_open_memory(&volume, base.data(), base.size(), "base", fuzz_header_offset) < 0)
        throw std::runtime_error("a base image does not open");
    for (int region = 0; region < fuzz_region_count; ++region) {
        const fuzz_span span = fuzz_region_span(&volume, static_cast<fuzz_region>(region));
        const bytes noise = fuzz_pattern(24, static_cast<uint32_t>(region));
        std::copy(noise.begin(), noise.end(),
                  everywhere.begin() + static_cast<std::ptrdiff_t>(span.start + 40));
    }
    fat_volume_free(&volume, 0);
    save(folder / "every-region", describe_changes(layout_index, base, everywhere));
    save(folder / "odd-size", bytes{3, 'n', 'o', 't', ' ', 'a', ' ', 'd', 'i', 's', 'k'});
    // Whole images are opened as they are; they are replayed but too large to mutate well.
    save(whole_folder / "whole-1280", fuzz_base_image(2));
}

// ---- render_pipeline and tiled_export: flags, map row, (a band and its cells), map record,
// tiny sheets.

// The sheet description byte of fuzz_take_sheets.
uint8_t sheet_description(int tile_width, int tile_height, int bit_count_choice, bool no_mask) {
    return static_cast<uint8_t>((tile_width - 1) | (tile_height - 1) << 2 | bit_count_choice << 4 |
                                (no_mask ? 0x80 : 0));
}

// The demo tiles shrunk to tile_width x tile_height pixels in the sheet's bit count: palette
// (up to 8 bits), shape pixels, mask bytes.
bytes tiny_sheets(int tile_width, int tile_height, int bit_count_choice, bool no_mask) {
    constexpr int bit_counts[] = {1, 4, 8, 16, 24, 32};
    const int bits = bit_counts[bit_count_choice];
    const int pixel_bytes = (bits + 7) / 8;
    const std::vector<tile_picture> tiles = make_demo_tiles(0);
    bytes out = {sheet_description(tile_width, tile_height, bit_count_choice, no_mask)};
    if (bits <= 8) {
        const bytes palette = fuzz_pattern(size_t{4} << bits, 11);
        out.insert(out.end(), palette.begin(), palette.end());
    }
    const int sheet_width = sheet_tiles_per_row * tile_width;
    const int sheet_height = sheet_tile_rows * tile_height;
    bytes mask;
    for (int y = 0; y < sheet_height; ++y) {
        for (int x = 0; x < sheet_width; ++x) {
            const size_t tile =
                static_cast<size_t>(y / tile_height * sheet_tiles_per_row + x / tile_width) %
                tiles.size();
            const int source_x = x % tile_width * disk_tile_size / tile_width;
            const int source_y = y % tile_height * disk_tile_size / tile_height;
            const uint8_t index =
                tiles[tile][static_cast<size_t>(source_y * disk_tile_size + source_x)];
            // Indices from demo_clear up are see-through and show the colour of index - 8.
            const uint8_t colour = index >= demo_clear ? index - demo_clear : index;
            for (int b = 0; b < pixel_bytes; ++b) {
                out.push_back(bits < 8 ? static_cast<uint8_t>(colour % (1 << bits))
                                       : static_cast<uint8_t>(colour * 37 + b * 11));
            }
            mask.push_back(index >= demo_clear ? 1 : 0);
        }
    }
    if (!no_mask)
        out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

// One band's cells as render_pipeline reads them (base, shore, figure): the record's row, its
// shore tiles also as overlays, and the first figure the NPC table stands on each cell.
bytes band_cells(const bytes& body, int band) {
    bytes cells;
    for (int x = 0; x < map_columns; ++x) {
        const uint8_t tile = body[static_cast<size_t>(band * map_columns + x)];
        uint8_t figure = 0;
        for (int i = npc_entry_count - 1; i >= 0; --i) {
            const uint8_t* entry = body.data() + map_grid_size + i * npc_entry_size;
            if (entry[npc_entry_tile] != 0 && entry[npc_entry_x] == x && entry[npc_entry_y] == band)
                figure = entry[npc_entry_tile];
        }
        const bool shore = tile >= 100 && tile <= 114;
        cells.insert(cells.end(), {shore ? uint8_t{0} : tile, shore ? tile : uint8_t{0}, figure});
    }
    return cells;
}

void map_seeds(const fs::path& render_folder, const fs::path& tiled_folder) {
    const demo_maps maps = make_demo_maps();
    struct choice {
        uint8_t flags;  // time doors, no NPCs, no shores; for render_pipeline the scale
        uint8_t row;
        uint8_t band;  // render_pipeline's band
        int tile_width;
        int tile_height;
        int bit_count_choice;
        bool no_mask;
    };
    // Legends, a time door period, a town, Mercury (inner planet tiles), Pluto (fixed NPCs),
    // over every bit count and tile size, scales 1 to 4.
    const choice choices[] = {{0, 0, 56, 1, 1, 0, false},      {1 | 1 << 3, 4, 56, 2, 3, 1, false},
                              {6, 1, 10, 4, 4, 2, false},      {2 << 3, 14, 31, 3, 2, 3, true},
                              {3 << 3, 25, 0, 4, 1, 4, false}, {2, 7, 63, 1, 4, 5, true}};
    for (const choice& c : choices) {
        const map_entry& entry = map_catalogue[c.row];
        bytes body;
        const auto map_start = maps.map_file.begin() + entry.map_offset;
        body.insert(body.end(), map_start, map_start + map_grid_size);
        if (entry.heap_offset >= 0) {
            const auto heap_start = maps.heap_file.begin() + entry.heap_offset;
            body.insert(body.end(), heap_start, heap_start + npc_table_size);
        } else {
            bytes npcs(npc_table_size);
            if (entry.fixed_npcs != 0)
                std::copy(std::begin(fixed_npc_table), std::end(fixed_npc_table), npcs.begin());
            body.insert(body.end(), npcs.begin(), npcs.end());
        }
        const bytes sheets =
            tiny_sheets(c.tile_width, c.tile_height, c.bit_count_choice, c.no_mask);
        body.insert(body.end(), sheets.begin(), sheets.end());
        const std::string name = "demo-map" + std::to_string(c.row) + "-flags" +
                                 std::to_string(c.flags) + "-bits" +
                                 std::to_string(c.bit_count_choice);
        bytes render = {c.flags, c.row, c.band};
        const bytes cells = band_cells(body, c.band % map_rows);
        render.insert(render.end(), cells.begin(), cells.end());
        render.insert(render.end(), body.begin(), body.end());
        save(render_folder / name, render);
        bytes tiled = {static_cast<uint8_t>(c.flags & 7), c.row};
        tiled.insert(tiled.end(), body.begin(), body.end());
        save(tiled_folder / name, tiled);
    }
}

// ---- tiled_import: a map byte, then the .tmx the export writes of that row's fixed record,
// with every option, as the import reads it back; the hostile files are committed
// regressions.

void import_seeds(const fs::path& folder) {
    const tile_sheet sheet = fuzz_import_sheet();
    struct choice {
        uint8_t row;
        draw_options options;
        bool see_through;
    };
    const choice choices[] = {{0, {true, false, false}, true},
                              {1, {}, true},
                              {23, {}, false},
                              {25, {false, false, true}, true},
                              {26, {false, true, true}, false}};
    static tiled_map_work work;
    for (const choice& c : choices) {
        map_record record;
        fuzz_import_record(c.row, &record);
        const fs::path path = folder / "export.tmx";
        if (write_map_tiled(path.c_str(), c.row, &record, &sheet, c.see_through, &c.options, true,
                            &work) < 0)
            throw std::runtime_error("cannot export row " + std::to_string(c.row));
        std::ifstream in(path, std::ios::binary);
        bytes seed = {c.row};
        seed.insert(seed.end(), std::istreambuf_iterator<char>(in), {});
        save(folder / ("export-map" + std::to_string(c.row)), seed);
        fs::remove(path);
    }
}

// ---- bitmap_read and png_read: pictures from the program's own writers.

struct picture {
    bitmap_header header;
    bytes palette_bytes;
    bytes pixels;
    const palette_entry* palette() const {
        return palette_bytes.empty() ? nullptr
                                     : reinterpret_cast<const palette_entry*>(palette_bytes.data());
    }
};

picture pattern_picture(uint32_t width, uint32_t height, int bit_count) {
    picture p;
    make_bitmap_header(&p.header, width, height, static_cast<uint16_t>(bit_count));
    p.pixels = fuzz_pattern(size_t{width} * height * static_cast<size_t>((bit_count + 7) / 8),
                            static_cast<uint32_t>(bit_count));
    if (bit_count <= 8) {
        for (uint8_t& pixel : p.pixels) pixel = static_cast<uint8_t>(pixel % (1u << bit_count));
        p.palette_bytes = fuzz_pattern(size_t{4} << bit_count, 99);
    }
    return p;
}

void bitmap_seeds(const fs::path& folder) {
    struct size {
        uint32_t width;
        uint32_t height;
    };
    const size sizes[] = {{7, 5}, {16, 10}, {33, 2}};
    for (int bit_count : {1, 4, 8, 16, 24, 32}) {
        for (const size& s : sizes) {
            picture p = pattern_picture(s.width, s.height, bit_count);
            // The second form leaves both lengths 0, which the reader accepts with warnings.
            for (int zero_lengths = 0; zero_lengths < 2; ++zero_lengths) {
                if (zero_lengths != 0)
                    p.header.data_size = p.header.file_size = 0;
                save(folder /
                         ("bits" + std::to_string(bit_count) + "-" + std::to_string(s.width) + "x" +
                          std::to_string(s.height) + (zero_lengths != 0 ? "-zero-lengths" : "")),
                     written_by([&](FILE* out) {
                         return write_bitmap(out, &p.header, p.palette(), p.pixels.data());
                     }));
            }
        }
    }
}

void png_seeds(const fs::path& folder) {
    struct size {
        uint32_t width;
        uint32_t height;
    };
    // Sheets of 1 x 1 and 2 x 2 tiles (both -s and -m load them), and a picture of no grid.
    const size sizes[] = {{16, 10}, {32, 20}, {7, 5}};
    for (int bit_count : {1, 4, 8, 24}) {
        for (const size& s : sizes) {
            const picture p = pattern_picture(s.width, s.height, bit_count);
            const std::string name = "bits" + std::to_string(bit_count) + "-" +
                                     std::to_string(s.width) + "x" + std::to_string(s.height);
            save(folder / (name + ".png"), written_by([&](FILE* out) {
                     return write_png(out, &p.header, p.palette(), p.pixels.data());
                 }));
            // With a see-through part: an RGBA PNG.
            const bytes clear = fuzz_pattern(size_t{s.width} * s.height, 5);
            save(folder / (name + "-rgba.png"), written_by([&](FILE* out) {
                     return write_png_rgba(out, &p.header, p.palette(), p.pixels.data(),
                                           clear.data());
                 }));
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
    const char* targets[] = {"disk_image", "disk_image_whole", "bitmap_read", "render_pipeline",
                             "png_read",   "tiled_export",     "tiled_import"};
    for (const char* target : targets) {
        fs::remove_all(out / target);
        fs::create_directories(out / target);
    }
    disk_seeds(out / "disk_image", out / "disk_image_whole");
    bitmap_seeds(out / "bitmap_read");
    map_seeds(out / "render_pipeline", out / "tiled_export");
    // Written only where the build can write PNG files.
    if (require_png_support() == 0)
        png_seeds(out / "png_read");
    if (require_xml_support("--import-tiled") == 0)
        import_seeds(out / "tiled_import");
    std::printf("seeds written to %s\n", out.c_str());
    return 0;
}
