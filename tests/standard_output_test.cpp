// Standard output that cannot be written: the run fails (status 1) and says so on standard
// error, the stream that still works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_content.h"
#include "test_support.h"

namespace {

TEST(StandardOutput, FailedWriteEndsTheRunWithOne) {
    scratch_dir dir;
    write_file_bytes(dir / "game.fdi", make_demo_image());
    const std::string program = shell_quote(VORNAKEST_EXE);
    struct output_case {
        std::string what;
        std::string command;  // standard error goes to the test, standard output as given
        std::string line;
    };
    const output_case cases[] = {
        {"--list to a full device", program + " -d game.fdi --list >/dev/full",
         "error: write standard output - No space left on device\n"},
        {"--version to a full device", program + " --version >/dev/full",
         "error: write standard output - No space left on device\n"},
        {"--list with standard output closed", program + " -d game.fdi --list >&-",
         "error: write standard output - Bad file descriptor\n"},
        {"a run's error line to a full device", program + " -d none.fdi --no-maps >/dev/full",
         "error: write standard output - No space left on device\n"},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.what);
        const command_result result = run_command(c.command, dir.path());
        EXPECT_EQ(result.output, c.line);
        EXPECT_EQ(result.status, 1);
    }
}

}  // namespace
