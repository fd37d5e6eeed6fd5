// The program on disks in every container: the demo disk written by make_demo_disk in each
// container and geometry renders what the FDI renders; floptool's raw conversion equals the
// program's reading; hostile containers give their line or warning and exit status; a volume
// whose boot sector describes another layout is followed; today's images render as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "demo_content.h"
#include "disk/disk_container.h"
#include "disk_fixtures.h"
#include "fat12_builder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the demo-disk maker with the scratch folder as its working directory, so relative image
// names in the arguments land in that folder; the arguments are passed unquoted.
command_result make_demo(const scratch_dir& dir, const std::string& arguments) {
    return run_command(shell_quote(MAKE_DEMO_DISK_EXE) + " " + arguments, dir.path());
}

// Every file of a folder, by name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> folder_files(const fs::path& folder) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files.emplace_back(entry.path().filename().string(), read_file_bytes(entry.path()));
    // Sorting by name, then by contents, makes two folders compare equal whatever order the
    // directory iterator yields.
    std::sort(files.begin(), files.end());
    return files;
}

// Renders the image into a fresh folder named out; returns the run.
command_result render(const scratch_dir& dir, const std::string& image, const std::string& out,
                      const std::vector<std::string>& more = {}) {
    // The folder is made relative to the scratch folder, which is also the run's working
    // directory, so the relative name given as --output-dir points at it.
    fs::create_directory(dir / out);
    std::vector<std::string> arguments = {"-d", image, "--output-dir", out};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_vornakest(arguments, dir.path());
}

struct geometry_case {
    const char* name;
    bool only_2hd_containers;  // DIP and DIM hold 2HD only
};

TEST(RunContainers, EveryContainerAndGeometryRendersTheFdisMaps) {
    scratch_dir dir;
    // Each geometry first gets an FDI of the demo disk; its render is the reference that every
    // other container of that geometry must match byte for byte.
    for (const char* geometry : {"2hd", "2dd9", "2dd8"}) {
        const std::string fdi = std::string("demo-") + geometry + ".fdi";
        ASSERT_EQ(make_demo(dir, std::string("--geometry ") + geometry + " " + fdi).status, 0);
        const std::string reference_folder = std::string("fdi-") + geometry;
        const command_result reference = render(dir, fdi, reference_folder);
        ASSERT_EQ(reference.status, 0) << reference.output;
        const auto expected = folder_files(dir / reference_folder);
        // The reference must hold all 31 output files, or an empty render would match an empty
        // one.
        ASSERT_EQ(expected.size(), 31u);
        for (const char* container : {"hdm", "d88", "nfd", "fdd", "dcp", "dip", "dim"}) {
            const bool two_hd_only =
                std::string(container) == "dip" || std::string(container) == "dim";
            // DIP and DIM get only the 2HD disk, so 2HD runs all seven containers and each 2DD
            // geometry runs five.
            if (two_hd_only && std::string(geometry) != "2hd")
                continue;
            // Only the D88, NFD and FDD images are written with --shuffle; the others are written
            // plainly.
            const bool with_ids = std::string(container) == "d88" ||
                                  std::string(container) == "nfd" ||
                                  std::string(container) == "fdd";
            SCOPED_TRACE(std::string(geometry) + " " + container);
            const std::string image = std::string("demo-") + geometry + "." + container;
            const command_result made =
                make_demo(dir, std::string("--geometry ") + geometry + " --container " + container +
                                   (with_ids ? " --shuffle " : " ") + image);
            ASSERT_EQ(made.status, 0) << made.output;
            const std::string folder = std::string(container) + "-" + geometry;
            const command_result run = render(dir, image, folder);
            EXPECT_EQ(run.status, 0) << run.output;
            // Both the printed text and the written files must match the FDI run.
            EXPECT_EQ(run.output, reference.output);
            EXPECT_TRUE(folder_files(dir / folder) == expected);
        }
    }
    // A 2DD disk does not fit the 2HD-only containers.
    const command_result refused = make_demo(dir, "--geometry 2dd8 --container dim x.dim");
    // The refusal must exit with status 1 and leave no partial file behind.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output,
              "a DIM image holds only 2HD disks (77 cylinders, 2 heads, 8 sectors of 1024 "
              "bytes)\nerror: can't write the demo disk as dim\n");
    EXPECT_FALSE(fs::exists(dir / "x.dim"));
}

TEST(RunContainers, FloptoolConvertsWhatTheDemoAndSaveDiskWriteToTheProgramsReading) {
    if (!have_program("floptool"))
        GTEST_SKIP() << "floptool (mame-tools) not installed";
    scratch_dir dir;
    struct reader {
        const char* container;
        const char* floptool_reader;
    };
    // Each container name is paired with the reader name floptool expects for it; the program's
    // dcp is floptool's dcx and fdi is pc98_fdi.
    const reader readers[] = {{"fdi", "pc98_fdi"}, {"d88", "d88"}, {"nfd", "nfd"}, {"fdd", "fdd"},
                              {"dcp", "dcx"},      {"dip", "dip"}, {"dim", "dim"}};
    ASSERT_EQ(make_demo(dir, "demo.fdi").status, 0);
    for (const reader& r : readers) {
        SCOPED_TRACE(r.container);
        const std::string made = std::string("made.") + r.container;
        const std::string saved = std::string("saved.") + r.container;
        // Two images per container are checked: one written by make_demo_disk and one written by
        // the program's own --save-disk from the demo FDI.
        ASSERT_EQ(make_demo(dir, std::string("--container ") + r.container + " " + made).status, 0);
        const command_result save = run_vornakest(
            {"-d", "demo.fdi", "--save-disk", saved, "--container", r.container}, dir.path());
        ASSERT_EQ(save.status, 0) << save.output;
        for (const std::string& image : {made, saved}) {
            // The program's reading, as raw sectors.
            fs::remove(dir / "program.hdm");
            const command_result raw = run_vornakest(
                {"-d", image, "--save-disk", "program.hdm", "--container", "hdm"}, dir.path());
            ASSERT_EQ(raw.status, 0) << raw.output;
            fs::remove(dir / "floptool.hdm");
            const command_result converted =
                run_command(std::string("floptool flopconvert ") + r.floptool_reader + " pc98 " +
                                image + " floptool.hdm",
                            dir.path());
            ASSERT_EQ(converted.status, 0) << converted.output;
            // Both raw images are compared whole, so any sector that either reader places, sizes
            // or fills differently fails the test.
            EXPECT_TRUE(read_file_bytes(dir / "floptool.hdm") ==
                        read_file_bytes(dir / "program.hdm"));
        }
    }
}

// A 2HD D88 of the demo disk written by the module, in track order.
std::vector<uint8_t> demo_d88() {
    std::vector<uint8_t> linear = make_demo_image();
    // The demo FDI carries a 4096-byte header; dropping it leaves the 77 × 2 × 8 × 1024 = 1261568
    // bytes of sectors that the D88 writer takes.
    linear.erase(linear.begin(), linear.begin() + 4096);
    container_image image{};
    EXPECT_EQ(disk_container_write_new(container_kind::d88, 77, 2, 8, 1024, linear.data(), nullptr,
                                       &image),
              0);
    std::vector<uint8_t> bytes(image.bytes, image.bytes + image.size);
    container_image_free(&image);
    return bytes;
}

// Offset of one sector record in the demo D88: slot is cylinder × 2 + head and index is the record
// number minus 1, each record being a 16-byte header and 1024 data bytes after the first 0x2B0
// bytes. Slot 4, index 2 (cylinder 2, head 0, record 3) gives 0x2B0 + 34 × 1040 = 36048.
size_t d88_record(int32_t slot, int32_t index) {
    return 0x2B0 + static_cast<size_t>(slot * 8 + index) * (16 + 1024);
}

struct hostile_run {
    const char* what;
    void (*damage)(std::vector<uint8_t>& file);
    // Exit status the render must give: 1 when the damage stops the run, 0 when it only warns.
    int status;
    const char* first_line;  // what the render prints first
};

const hostile_run hostile_runs[] = {
    {"track table past the end",
     [](std::vector<uint8_t>& f) { store_le32(f.data() + 0x20 + 4 * 3, 0x00FFFFF0); }, 1,
     "D88 image 'disk.d88': the track table entry of cylinder 1, head 1 points outside the disk "
     "(offset 16777200, disk 1281968 bytes)\n"},
    {"size code 8", [](std::vector<uint8_t>& f) { f[d88_record(4, 2) + 3] = 8; }, 1,
     "D88 image 'disk.d88': cylinder 2, head 0, record 3 has size code 8\n"},
    {"header claiming 4 GB", [](std::vector<uint8_t>& f) { store_le32(f.data() + 0x1C, ~0u); }, 1,
     "D88 image 'disk.d88' claims 4294967295 bytes; the file holds 1281968\n"},
    {"missing sector the FAT needs", [](std::vector<uint8_t>& f) { f[d88_record(0, 1) + 2] = 9; },
     1,
     "warning: D88 image 'disk.d88': 1 sectors of another size or record number ignored (first: "
     "cylinder 0, head 0, record 9)\n"},
    {"missing sector MAP.DAT needs", [](std::vector<uint8_t>& f) { f[d88_record(1, 3) + 2] = 9; },
     1,
     "warning: D88 image 'disk.d88': 1 sectors of another size or record number ignored (first: "
     "cylinder 0, head 1, record 9)\n"},
    {"missing sector nothing needs", [](std::vector<uint8_t>& f) { f[d88_record(153, 7) + 2] = 9; },
     0,
     "warning: D88 image 'disk.d88': 1 sectors of another size or record number ignored (first: "
     "cylinder 76, head 1, record 9)\n"},
    {"duplicated address", [](std::vector<uint8_t>& f) { f[d88_record(150, 5) + 2] = 2; }, 0,
     "warning: D88 image 'disk.d88': 1 sectors repeat an address; the first copy is used (first: "
     "cylinder 75, head 0, record 2)\n"},
    {"zero-length track",
     [](std::vector<uint8_t>& f) { store_le16(f.data() + d88_record(152, 0) + 4, 0); }, 0,
     "warning: D88 image 'disk.d88': 8 sectors missing (first: cylinder 76, head 0, record 1); "
     "read as zeros\n"},
};

TEST(RunContainers, HostileContainersGiveTheirLineAndExitStatus) {
    scratch_dir dir;
    const std::vector<uint8_t> good = demo_d88();
    for (const hostile_run& c : hostile_runs) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        c.damage(file);
        write_file_bytes(dir / "disk.d88", file);
        // Each damaged image renders into an emptied folder, so the file count reflects only this
        // run: 31 files on success, none on failure.
        fs::remove_all(dir / "out");
        const command_result run = render(dir, "disk.d88", "out");
        EXPECT_EQ(run.status, c.status) << run.output;
        // Only the start of the output is fixed; later lines may follow, such as the errors
        // checked below.
        EXPECT_EQ(run.output.substr(0, std::string(c.first_line).size()), c.first_line)
            << run.output;
        EXPECT_EQ(folder_files(dir / "out").size(), c.status == 0 ? 31u : 0u);
    }
    // The sector the FAT and the one MAP.DAT needs are named.
    std::vector<uint8_t> file = good;
    // Record 4 of cylinder 0, head 1 renumbered to 9 must be named by its address in the failing
    // render's output.
    file[d88_record(1, 3) + 2] = 9;
    write_file_bytes(dir / "disk.d88", file);
    fs::remove_all(dir / "out");
    const command_result run = render(dir, "disk.d88", "out");
    EXPECT_NE(run.output.find("D88 image has no sector at cylinder 0, head 1, record 4\n"),
              std::string::npos)
        << run.output;
    file = good;
    file[d88_record(0, 1) + 2] = 9;
    write_file_bytes(dir / "disk.d88", file);
    // The missing sector the FAT needs also makes --list fail, naming the sector and then the
    // image that could not be read.
    const command_result listed = run_vornakest({"--list", "-d", "disk.d88"}, dir.path());
    EXPECT_EQ(listed.status, 1);
    EXPECT_NE(listed.output.find("D88 image has no sector at cylinder 0, head 0, record 2\n"
                                 "error: read disk image 'disk.d88'\n"),
              std::string::npos)
        << listed.output;
}

TEST(RunContainers, AnMkfsVolumeOf512ByteSectorsOnA2hdDiskRenders) {
    if (!have_program("mkfs.fat") || !have_program("mcopy"))
        GTEST_SKIP() << "mkfs.fat or mtools not installed";
    scratch_dir dir;
    // mkfs.fat counts 1 KiB blocks, so 1232 blocks make 1261568 bytes, a 2HD disk; -S 512 makes
    // the boot sector describe 512-byte sectors instead of the disk's 1024-byte ones.
    std::string copy = "mkfs.fat --invariant -C -F 12 -S 512 disk.hdm 1232 >/dev/null";
    for (const fat12_file& file : make_demo_files()) {
        write_file_bytes(dir / file.name, file.data);
        copy += " && mcopy -i disk.hdm " + file.name + " ::";
    }
    const command_result made = run_command(copy, dir.path());
    ASSERT_EQ(made.status, 0) << made.output;
    // Checks the volume has the exact raw 2HD size, so it is read as a 77 × 2 × 8 × 1024 disk and
    // not as another raw size.
    ASSERT_EQ(fs::file_size(dir / "disk.hdm"), 1261568u);
    write_file_bytes(dir / "demo.fdi", make_demo_image());
    const command_result reference = render(dir, "demo.fdi", "fdi");
    ASSERT_EQ(reference.status, 0) << reference.output;
    const command_result run = render(dir, "disk.hdm", "hdm");
    EXPECT_EQ(run.status, 0) << run.output;
    // The FDI demo is the reference, so the 512-byte-sector volume must give exactly the same
    // maps.
    EXPECT_TRUE(folder_files(dir / "hdm") == folder_files(dir / "fdi"));
    const command_result listed = run_vornakest({"--list", "-d", "disk.hdm"}, dir.path());
    // The first line of --list must report the 2HD geometry and that the FAT12 layout came from
    // the boot sector.
    EXPECT_EQ(listed.output.substr(0, listed.output.find('\n')),
              "container HDM, 2HD: 77 cylinders, 2 heads, 8 sectors of 1024 bytes; FAT12 layout "
              "from the boot sector");
    EXPECT_NE(listed.output.find("MAP.DAT          167936"), std::string::npos) << listed.output;
}

TEST(RunContainers, TodaysImagesRenderAsWithTheirHeaderGiven) {
    scratch_dir dir;
    const std::vector<fat12_file> files = make_demo_files();
    struct accepted {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<accepted> images = {
        {"1232 sectors", build_fat12_image(fat12_layout::sectors_1232, files)},
        {"1440 sectors", build_fat12_image(fat12_layout::sectors_1440, files)},
        {"1280 sectors", build_fat12_image(fat12_layout::sectors_1280, files)},
        {"1232 sectors, header of other bytes",
         build_fat12_image(fat12_layout::sectors_1232, files)},
    };
    // Overwrites the 4096-byte header of the fourth image with a non-zero pattern (byte 0 is 7,
    // byte 1 is 20, wrapping modulo 256), so a render without --header-size cannot lean on the
    // header's contents.
    for (size_t i = 0; i < 4096; ++i) images[3].image[i] = static_cast<uint8_t>(i * 13 + 7);
    for (const accepted& a : images) {
        SCOPED_TRACE(a.what);
        write_file_bytes(dir / "disk.fdi", a.image);
        fs::remove_all(dir / "today");
        fs::remove_all(dir / "now");
        // The run with --header-size 4096 is the reference; the run without it must print the same
        // text and write the same 31 files.
        const command_result today = render(dir, "disk.fdi", "today", {"--header-size", "4096"});
        const command_result now = render(dir, "disk.fdi", "now");
        ASSERT_EQ(today.status, 0) << today.output;
        EXPECT_EQ(now.status, 0);
        EXPECT_EQ(now.output, today.output);
        const auto rendered = folder_files(dir / "now");
        EXPECT_EQ(rendered.size(), 31u);
        EXPECT_TRUE(rendered == folder_files(dir / "today"));
    }
}

TEST(RunContainers, WhatIsNoFat12VolumeIsRefusedByList) {
    scratch_dir dir;
    // 4096 header bytes plus a 2HD disk's 1261568 give the size of a real FDI, so the refusal must
    // come from finding no FAT12 volume, not from the size.
    write_file_bytes(dir / "noise.fdi", pattern_bytes(4096 + 1261568, 41));
    const command_result listed = run_vornakest({"--list", "-d", "noise.fdi"}, dir.path());
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.output,
              "error: no FAT12 volume in 'noise.fdi' (no valid boot sector, no media byte and 0xFF "
              "0xFF at the start of the first FAT)\n");
    // 1000 bytes match no known container and no raw disk size, so the image is refused before any
    // volume is sought.
    write_file_bytes(dir / "odd.img", pattern_bytes(1000, 1));
    const command_result odd = run_vornakest({"--list", "-d", "odd.img"}, dir.path());
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(odd.output,
              "unsupported image 'odd.img'\n"
              "(1,000 bytes: not NFD, FDD, DIM, FDI, D88, DIP or DCP, nor a raw disk of 1,261,568, "
              "737,280, 655,360, 1,228,800 or 1,474,560 bytes)\n"
              "error: read disk image 'odd.img'\n");
}

}  // namespace
