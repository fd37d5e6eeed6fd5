#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/command_line.h"
#include "platform/platform.h"

namespace {

// Standard output carries the run's lines, --list and --version: when a write of it failed,
// the run failed, which is told on standard error (standard output is the one that failed).
int end_standard_output(int status) {
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0)
        return status;
    if (flushed)
        std::fputs("error: write standard output\n", stderr);
    else
        std::fprintf(stderr, "error: write standard output - %s\n", std::strerror(error));
    return 1;
}

}  // namespace

// On Windows the arguments arrive as UTF-16 (any file name, whatever the ANSI code page)
// and are kept in UTF-8.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    platform_prepare_process();
    return end_standard_output(platform_utf8_main(argc, argv, vornakest_main));
}
#else
int main(int argc, char** argv) {
    platform_prepare_process();
    return end_standard_output(vornakest_main(argc, argv));
}
#endif
