// Every container the module writes, checked by MAME's floptool: for 2HD its raw conversion (the
// reader named, as "auto" picks a wrong one for 2HD) equals the sectors the module reads; for
// 2DD, where floptool's raw writer has no such layouts, through D88 only, and identify for the
// rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/disk_container.h"
#include "disk_fixtures.h"
#include "test_support.h"

namespace {

struct floptool_reader {
    container_kind kind;
    const char* reader;  // floptool's name for its reader of the container
};
// The container kinds checked here, each paired with the name of the floptool reader given on its
// command line.
const floptool_reader readers[] = {
    {container_kind::fdi, "pc98_fdi"}, {container_kind::d88, "d88"}, {container_kind::nfd0, "nfd"},
    {container_kind::fdd, "fdd"},      {container_kind::dcp, "dcx"}, {container_kind::dip, "dip"},
    {container_kind::dim, "dim"},
};

// Writes linear as a new container with two heads and the given geometry; the write must succeed,
// and the module's buffer is copied out and freed so the vector owns the bytes.
std::vector<uint8_t> written(container_kind kind, int32_t cylinders, int32_t sectors, int32_t bytes,
                             const std::vector<uint8_t>& linear, bool shuffle) {
    const container_write_options options{shuffle, 23};
    container_image image{};
    EXPECT_EQ(disk_container_write_new(kind, cylinders, 2, sectors, bytes, linear.data(), &options,
                                       &image),
              0);
    std::vector<uint8_t> file(image.bytes, image.bytes + image.size);
    container_image_free(&image);
    return file;
}

// The linear disk the module reads from the file.
std::vector<uint8_t> module_reading(const std::vector<uint8_t>& file) {
    disk_container container{};
    std::vector<uint8_t> linear;
    // Recognition must print nothing, which rules out warnings as well as errors.
    const std::string output = capture_stdout(
        [&] { EXPECT_EQ(disk_container_recognise(&container, file.data(), file.size(), "x"), 0); });
    EXPECT_EQ(output, "");
    linear.resize(disk_container_linear_size(&container));
    disk_container_copy_linear(&container, file.data(), linear.data());
    disk_container_free(&container);
    return linear;
}

std::vector<uint8_t> floptool_raw(const scratch_dir& dir, const char* reader,
                                  const std::vector<uint8_t>& file) {
    write_file_bytes(dir / "in.img", file);
    // Removed first so that a failed conversion cannot leave an earlier out.hdm to compare; with
    // no output file an empty vector is returned, which matches no disk.
    std::filesystem::remove(dir / "out.hdm");
    const command_result result = run_command(
        std::string("floptool flopconvert ") + reader + " pc98 in.img out.hdm", dir.path());
    EXPECT_EQ(result.status, 0) << result.output;
    return std::filesystem::exists(dir / "out.hdm") ? read_file_bytes(dir / "out.hdm")
                                                    : std::vector<uint8_t>{};
}

TEST(DiskContainerFloptool, Every2hdContainerConvertsToTheSectorsTheModuleReads) {
    if (!have_program("floptool"))
        GTEST_SKIP() << "floptool (mame-tools) not installed";
    scratch_dir dir;
    // 77 × 2 × 8 × 1024 = 1261568 bytes, the 2HD geometry written below.
    const std::vector<uint8_t> linear = pattern_bytes(77 * 2 * 8 * 1024, 29);
    for (const floptool_reader& r : readers) {
        for (bool shuffle : {false, true}) {
            SCOPED_TRACE(std::string(r.reader) + (shuffle ? " shuffled" : ""));
            const std::vector<uint8_t> file = written(r.kind, 77, 8, 1024, linear, shuffle);
            const std::vector<uint8_t> read = module_reading(file);
            // Both links of the chain: the module reads back what it wrote, and floptool's
            // conversion equals that reading.
            EXPECT_TRUE(read == linear);
            EXPECT_TRUE(floptool_raw(dir, r.reader, file) == read);
        }
    }
}

TEST(DiskContainerFloptool, TwoDdThroughD88AndIdentifiedOtherwise) {
    if (!have_program("floptool"))
        GTEST_SKIP() << "floptool (mame-tools) not installed";
    scratch_dir dir;
    const std::vector<uint8_t> linear = pattern_bytes(80 * 2 * 9 * 512, 31);
    // A shuffled 2DD D88 of 80 × 2 × 9 × 512 = 737280 bytes goes through floptool's raw
    // conversion.
    const std::vector<uint8_t> d88 = written(container_kind::d88, 80, 9, 512, linear, true);
    EXPECT_TRUE(floptool_raw(dir, "d88", d88) == module_reading(d88));
    for (int32_t sectors : {8, 9}) {
        const std::vector<uint8_t> disk = pattern_bytes(80u * 2u * sectors * 512u, 37);
        for (const floptool_reader& r : readers) {
            // DIP and DIM hold only 2HD disks, so the module refuses to write these geometries in
            // them.
            if (r.kind == container_kind::dip || r.kind == container_kind::dim)
                continue;
            SCOPED_TRACE(std::string(r.reader) + " " + std::to_string(sectors));
            const std::vector<uint8_t> file = written(r.kind, 80, sectors, 512, disk, false);
            EXPECT_TRUE(module_reading(file) == disk);
            write_file_bytes(dir / "in.img", file);
            const command_result result = run_command("floptool identify in.img", dir.path());
            // floptool's identify line must name the matching reader, preceded by " - " and
            // followed by a space.
            EXPECT_NE(result.output.find(std::string(" - ") + r.reader + " "), std::string::npos)
                << result.output;
        }
    }
}

}  // namespace
