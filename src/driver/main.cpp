#include "driver/command_line.h"
#include "platform/platform.h"

// On Windows the arguments arrive as UTF-16 (any file name, whatever the ANSI code page)
// and are kept in UTF-8.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return platform_utf8_main(argc, argv, vornakest_main);
}
#else
int main(int argc, char** argv) {
    return vornakest_main(argc, argv);
}
#endif
