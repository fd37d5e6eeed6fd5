// The built-in demo disk: the tool's output, the files inside it as a foreign FAT reader sees
// them, the planar tile encoding, and the map content the renderer depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "demo_content.h"
#include "maps/map_catalogue.h"
#include "maps/map_data.h"
#include "sha256.h"
#include "test_support.h"

namespace {

// A 4096-byte header followed by the sector data; the tool reports the same total, 1265664 bytes,
// when it writes the image.
constexpr size_t demo_image_size = 4096 + 1261568;

// The arguments are appended to the quoted program path as they are, so each must start with a
// space; the shell then splits and unquotes them, which the " ''" case relies on to pass an empty
// argument.
command_result run_demo_tool(const std::string& arguments, const scratch_dir& dir) {
    return run_command(shell_quote(MAKE_DEMO_DISK_EXE) + arguments, dir.path());
}

// Throws when no file has the name, so a wrong name fails the test instead of reading past the
// list. The returned reference points into files, which must outlive its use.
const fat12_file& file_named(const std::vector<fat12_file>& files, const std::string& name) {
    for (const fat12_file& file : files)
        if (file.name == name)
            return file;
    throw std::runtime_error("no demo file " + name);
}

// Read straight from the format description: four planes for colour bits 8, 1, 2, 4, each
// 32 rows of 4 bytes, the byte's top bit the leftmost pixel.
tile_picture decode_planar(const uint8_t* tile) {
    // Zero-initialised, since each plane only ORs its bit into the pixel value.
    tile_picture picture{};
    const int plane_bit[4] = {8, 1, 2, 4};
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int plane = 0; plane < 4; ++plane) {
                // Plane p starts at p*128, each row takes 4 bytes, pixel x sits in byte x/8. For x
                // = 31, y = 0 on plane 1 this is byte 128 + 3 with mask 0x80 >> 7 = 0x01, the bit
                // the round-trip test checks.
                const uint8_t byte = tile[plane * 128 + y * 4 + x / 8];
                if (byte & (0x80 >> (x % 8)))
                    picture[y * 32 + x] |= plane_bit[plane];
            }
    return picture;
}

int map_tile(const std::vector<uint8_t>& map_file, int slot, int x, int y) {
    // Each slot is 4096 bytes, 64 rows of 64 tiles stored row by row, so (9, 40) in slot 39 is
    // byte 39*4096 + 40*64 + 9.
    return map_file[slot * 4096 + y * 64 + x];
}

}  // namespace

// Two runs into differently named files must give identical bytes, so nothing in the output may
// depend on the output name or on anything that changes between runs.
TEST(DemoDisk, ToolWritesTheSameImageEveryRun) {
    scratch_dir dir;
    const command_result first = run_demo_tool(" one.fdi", dir);
    const command_result second = run_demo_tool(" two.fdi", dir);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    const std::vector<uint8_t> one = read_file_bytes(dir / "one.fdi");
    EXPECT_EQ(one.size(), demo_image_size);
    EXPECT_TRUE(one == read_file_bytes(dir / "two.fdi"));
    // The sectors are the demo image's; the FDI header's fields are filled: header size, data
    // size, sector size, sectors, heads, cylinders.
    const std::vector<uint8_t> demo = make_demo_image();
    // Only the sector data, from byte 4096 on, is compared with make_demo_image; the header is
    // checked on its own below.
    EXPECT_TRUE(std::equal(one.begin() + 4096, one.end(), demo.begin() + 4096));
    const std::vector<uint8_t> header = {0, 0, 0,    0,    0x90, 0, 0,  0, 0, 0x10, 0,
                                         0, 0, 0x40, 0x13, 0,    0, 4,  0, 0, 8,    0,
                                         0, 0, 2,    0,    0,    0, 77, 0, 0, 0};
    // The first 32 header bytes must hold these field values, and the rest of the 4096-byte header
    // must be zero.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), one.begin()));
    EXPECT_TRUE(
        std::all_of(one.begin() + 32, one.begin() + 4096, [](uint8_t b) { return b == 0; }));
}

// Any change to the tile art, the maps or the disk layout changes these bytes; a change that
// is meant must come with a new hash.
TEST(DemoDisk, ImageBytesStayThoseOfTheReleasedDemo) {
    // The hash covers the whole image make_demo_image returns, header included.
    const std::vector<uint8_t> image = make_demo_image();
    EXPECT_EQ(sha256_hex(image.data(), image.size()),
              "c445e508a459a86ff3d5c048e563f2e652b17c194d10be616baec5c0b3be6fd5");
}

TEST(DemoDisk, ToolRefusesBadArgumentsAndFailedWrites) {
    scratch_dir dir;
    // No path, two paths, an empty path, a path in a missing folder and a directory are each
    // refused with status 1 and a line containing "error: ".
    for (const std::string arguments : {"", " a.fdi b.fdi", " ''", " no-such-folder/x.fdi", " ."}) {
        const command_result result = run_demo_tool(arguments, dir);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.output.find("error: "), std::string::npos) << arguments << result.output;
    }
    // /dev/full exists on Linux and fails every write for lack of space, so the tool has to notice
    // the failed write and report it; where it is absent the check is skipped.
    if (std::filesystem::exists("/dev/full")) {
        const command_result full = run_demo_tool(" /dev/full", dir);
        EXPECT_EQ(full.status, 1) << full.output;
        EXPECT_NE(full.output.find("error: can't write '/dev/full'"), std::string::npos)
            << full.output;
    }
}

TEST(DemoDisk, ToolHasAUsageTextAndRefusesUnknownOptions) {
    scratch_dir dir;
    const std::string usage = "usage: make_demo_disk [options] OUTPUT-PATH\n";
    // Each case pairs arguments with the text the output must end with; an empty ending matches
    // any output, so --help and -h only need the usage text, and both still exit 1.
    const std::pair<std::string, std::string> cases[] = {
        {" --help", ""},
        {" -h x.fdi", ""},
        {" --bogus x.fdi", "error: unknown option '--bogus'\n"},
        {" x.fdi -o", "error: unknown option '-o'\n"},
        {"", "error: give exactly one output path\n"},
        {" --overwrite", "error: give exactly one output path\n"},
    };
    for (const auto& [arguments, last_line] : cases) {
        const command_result result = run_demo_tool(arguments, dir);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.output.substr(0, usage.size()), usage) << arguments << result.output;
        EXPECT_NE(result.output.find("--overwrite"), std::string::npos) << arguments;
        EXPECT_TRUE(result.output.ends_with(last_line)) << arguments << result.output;
        EXPECT_EQ(result.output.find("wrote"), std::string::npos) << arguments;
    }
    // None of these runs may create a file, not even x.fdi where a path was given alongside a
    // refusal.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(DemoDisk, ToolReplacesAFileOnlyWithOverwrite) {
    scratch_dir dir;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    write_file_bytes(dir / "demo.fdi", old);
    // Without --overwrite an existing file is refused and keeps its old bytes.
    const command_result refused = run_demo_tool(" demo.fdi", dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "error: 'demo.fdi' already exists; give --overwrite to replace it\n");
    EXPECT_TRUE(read_file_bytes(dir / "demo.fdi") == old);
    // The option before or after the path; twice in a row.
    for (const std::string arguments : {" --overwrite demo.fdi", " demo.fdi --overwrite"}) {
        const command_result replaced = run_demo_tool(arguments, dir);
        EXPECT_EQ(replaced.status, 0) << replaced.output;
        EXPECT_EQ(replaced.output, "wrote demo disk image 'demo.fdi' (1265664 bytes)\n");
        const std::vector<uint8_t> written = read_file_bytes(dir / "demo.fdi");
        ASSERT_EQ(written.size(), demo_image_size);
        EXPECT_TRUE(
            std::equal(written.begin() + 4096, written.end(), make_demo_image().begin() + 4096));
    }
}

TEST(DemoDisk, MtoolsSeesTheFiveFilesWithTheirContent) {
    if (!have_program("mdir") || !have_program("mcopy"))
        GTEST_SKIP() << "mtools not installed";
    scratch_dir dir;
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    // The @@4096 suffix tells mtools to start the FAT image 4096 bytes into the file, past the
    // header.
    const command_result listing = run_command("mdir -i demo.fdi@@4096 ::", dir.path());
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::vector<fat12_file> files = make_demo_files();
    const std::vector<std::pair<std::string, size_t>> expected = {{"MAP.DAT", 167936},
                                                                  {"HEAP.DAT", 14336},
                                                                  {"U2TILE.BIN", 58880},
                                                                  {"U2TILE.BI1", 6656},
                                                                  {"U2TILE.BI2", 6656}};
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [name, size] : expected) {
        // Only the base name is looked for, so the check holds however the listing separates name
        // and extension.
        const std::string base = name.substr(0, name.find('.'));
        EXPECT_NE(listing.output.find(base), std::string::npos) << name << listing.output;
        EXPECT_NE(listing.output.find(std::to_string(size)), std::string::npos) << name;
        const command_result copy =
            run_command("mcopy -i demo.fdi@@4096 ::" + name + " out.bin", dir.path());
        ASSERT_EQ(copy.status, 0) << copy.output;
        const std::vector<uint8_t> bytes = read_file_bytes(dir / "out.bin");
        EXPECT_EQ(bytes.size(), size) << name;
        EXPECT_TRUE(bytes == file_named(files, name).data) << name;
        // Removed so that each copy starts with no out.bin and a file left from the previous name
        // cannot pass the next check.
        std::filesystem::remove(dir / "out.bin");
    }
}

TEST(DemoDisk, TileEncodingRoundTripsThroughAPlainDecoder) {
    tile_picture picture{};
    // Values from (i*7 + i/32) % 16 stay within 0 to 15 and vary both along a row and between
    // rows, so every plane gets both set and clear bits.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>((i * 7 + i / 32) % 16);
    picture[0] = 8;   // only the first plane: its first byte's top bit
    picture[31] = 1;  // only the second plane: the fourth byte's bottom bit of row 0
    const std::array<uint8_t, 512> tile = encode_tile(picture);
    // Pixel 0 sets only bit 0x80 of plane 0's first byte; plane 1 must stay clear there.
    EXPECT_EQ(tile[0] & 0x80, 0x80);
    EXPECT_EQ(tile[128 + 0] & 0x80, 0);
    // Pixel 31 of row 0 lands in byte 3 of each plane, bit 0x01: set on plane 1 at 128 + 3, clear
    // on plane 0.
    EXPECT_EQ(tile[128 + 3] & 0x01, 0x01);
    EXPECT_EQ(tile[3] & 0x01, 0);
    EXPECT_TRUE(decode_planar(tile.data()) == picture);

    // The tile files on the disk decode to the pictures they were drawn from.
    const std::vector<fat12_file> files = make_demo_files();
    const char* names[3] = {"U2TILE.BIN", "U2TILE.BI1", "U2TILE.BI2"};
    for (int set = 0; set < 3; ++set) {
        const std::vector<tile_picture> pictures = make_demo_tiles(set);
        const std::vector<uint8_t>& data = file_named(files, names[set]).data;
        // Each tile takes 512 bytes: four planes of 32 rows of 4 bytes.
        ASSERT_EQ(data.size(), pictures.size() * 512) << names[set];
        for (size_t t = 0; t < pictures.size(); ++t)
            EXPECT_TRUE(decode_planar(data.data() + t * 512) == pictures[t])
                << names[set] << " tile " << t;
    }
}

TEST(DemoDisk, TileArtHasSeeThroughPartsWhereOverlaysNeedThem) {
    const std::vector<tile_picture> tiles = make_demo_tiles(0);
    // Counts pixels of value 8 or more, the values this test treats as see-through; a 32 by 32
    // tile has 1024 pixels.
    const auto count_clear = [](const tile_picture& p) {
        int n = 0;
        for (uint8_t v : p) n += v >= 8 ? 1 : 0;
        return n;
    };
    for (int t = 100; t <= 114; ++t) {  // shores: part water, part see-through
        EXPECT_GT(count_clear(tiles[t]), 0) << t;
        EXPECT_LT(count_clear(tiles[t]), 1024) << t;
    }
    for (int t = 32; t < 80; ++t) {  // figures stand on a see-through background
        if (t == 43)
            continue;
        // The top-left pixel must be see-through, and the tile must not be see-through throughout.
        EXPECT_GE(tiles[t][0], 8) << t;
        EXPECT_LT(count_clear(tiles[t]), 1024) << t;
    }
    for (int t : {0, 13, 43}) EXPECT_EQ(count_clear(tiles[t]), 0) << t;  // plain base tiles
    EXPECT_TRUE(make_demo_tiles(1) != make_demo_tiles(2));
}

TEST(DemoDisk, MapsHoldWhatTheRendererReliesOn) {
    const demo_maps maps = make_demo_maps();
    const std::vector<uint8_t>& map_file = maps.map_file;
    const std::vector<uint8_t>& heap_file = maps.heap_file;
    // 167936 bytes are 41 maps of 4096, slots 0 to 40; 14336 bytes are 28 NPC tables of 512, slots
    // 0 to 27, each 64 entries of 8 bytes.
    ASSERT_EQ(map_file.size(), 167936u);
    ASSERT_EQ(heap_file.size(), 14336u);

    // Every world map (slots 27 to 40) has coasts drawn with shore tiles.
    for (int slot = 27; slot <= 40; ++slot) {
        std::set<int> shores;
        for (int i = 0; i < 4096; ++i)
            if (map_file[slot * 4096 + i] >= 100 && map_file[slot * 4096 + i] <= 114)
                shores.insert(map_file[slot * 4096 + i]);
        EXPECT_GE(shores.size(), 4u) << "slot " << slot;
    }
    // The towns (slots 0 to 16) and the first world map have people in their NPC tables.
    for (int slot = 0; slot <= 27; ++slot) {
        if (slot > 16 && slot < 27)
            continue;
        int people = 0;
        for (int entry = 0; entry < 64; ++entry) {
            const uint8_t* e = heap_file.data() + slot * 512 + entry * 8;
            // An entry whose fifth byte is zero is empty; the first two bytes of a used one must
            // lie below 64, the map's width and height.
            if (e[4] == 0)
                continue;
            ++people;
            EXPECT_LT(e[0], 64);
            EXPECT_LT(e[1], 64);
        }
        EXPECT_GE(people, 8) << "slot " << slot;
    }
    // The fixed figures of the Pluto world map (slot 39) never stand on tile 4, or none would
    // be drawn at all.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{9, 40}, {50, 46}, {15, 47}, {61, 61}})
        EXPECT_NE(map_tile(map_file, 39, x, y), 4) << x << "," << y;
    // The time doors of the five period world maps (slots 27 to 31) stand on open land.
    const int doors[5][4][2] = {{{29, 56}, {31, 56}, {33, 56}, {35, 56}},
                                {{34, 8}, {47, 28}, {20, 37}, {36, 56}},
                                {{16, 16}, {19, 52}, {42, 24}, {48, 24}},
                                {{28, 12}, {33, 23}, {20, 52}, {56, 52}},
                                {{8, 11}, {18, 23}, {52, 24}, {50, 34}}};
    for (int period = 0; period < 5; ++period)
        for (const auto& door : doors[period])
            EXPECT_LE(map_tile(map_file, 27 + period, door[0], door[1]), 12)
                << "period " << period << " door " << door[0] << "," << door[1];
}

TEST(DemoDisk, MapLoaderReadsTheDemoImage) {
    scratch_dir dir;
    const std::string path = (dir / "demo.fdi").string();
    write_file_bytes(path, make_demo_image());

    std::vector<map_record> records(map_count);
    // 4096 is the header size to skip; each catalogue row's tiles must then equal the 4096 bytes
    // at its map_offset in the map file.
    ASSERT_EQ(read_map_data(path.c_str(), 4096, map_catalogue, records.data()), 0);
    const std::vector<uint8_t> map_file = make_demo_maps().map_file;
    for (int row = 0; row < map_count; ++row)
        EXPECT_TRUE(std::equal(records[row].tiles, records[row].tiles + 4096,
                               map_file.begin() + map_catalogue[row].map_offset))
            << row;
    // The map with fixed figures keeps all four: none stands on tile 4.
    int fixed_figures = 0;
    for (int row = 0; row < map_count; ++row) {
        if (!map_catalogue[row].fixed_npcs)
            continue;
        for (int entry = 0; entry < npc_entry_count; ++entry) {
            const uint8_t* e = records[row].npcs + entry * npc_entry_size;
            // Entries with a zero tile byte are empty and skipped.
            if (e[npc_entry_tile] == 0)
                continue;
            // y*64 + x indexes the record's 64 by 64 tile grid.
            EXPECT_NE(records[row].tiles[e[npc_entry_y] * 64 + e[npc_entry_x]], 4) << entry;
            ++fixed_figures;
        }
    }
    EXPECT_EQ(fixed_figures, 4);
}
