// The platform calls on Windows. Paths arrive in the ANSI code page, as the C runtime's
// fopen reads them; the checks and the move convert them to UTF-16 the same way, so that
// they find the same files as fopen does.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/malloc_ptr.h"
#include "platform/platform.h"

namespace {

// The path in UTF-16, or null when it is not valid in the ANSI code page or memory is
// exhausted.
malloc_ptr<wchar_t> wide_path(const char* path) {
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    malloc_ptr<wchar_t> wide(static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * length)));
    if (wide == nullptr ||
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide.get(), length) != length)
        return nullptr;
    return wide;
}

// The file mode of the path, or 0 when it cannot be had. The C runtime's stat refuses a
// directory written with a trailing separator ("maps\"), so trailing separators are dropped
// first, except the one of a root ("\", "C:\").
unsigned file_mode(const char* path) {
    malloc_ptr<wchar_t> wide = wide_path(path);
    if (wide == nullptr)
        return 0;
    size_t length = wcslen(wide.get());
    while (length > 1 && (wide.get()[length - 1] == L'\\' || wide.get()[length - 1] == L'/') &&
           wide.get()[length - 2] != L':')
        wide.get()[--length] = L'\0';
    struct _stat64 status;
    return _wstat64(wide.get(), &status) == 0 ? status.st_mode : 0;
}

}  // namespace

bool platform_path_exists(const char* path) {
    return file_mode(path) != 0;
}

bool platform_is_regular_file(const char* path) {
    return (file_mode(path) & _S_IFMT) == _S_IFREG;
}

bool platform_is_directory(const char* path) {
    return (file_mode(path) & _S_IFMT) == _S_IFDIR;
}

int platform_strnicmp(const char* a, const char* b, size_t count) {
    return _strnicmp(a, b, count);
}

char* platform_strdup(const char* text) {
    return _strdup(text);
}

bool platform_is_path_separator(char c) {
    return c == '/' || c == '\\';
}

// rename() refuses an existing target on Windows; MoveFileExW replaces it.
int platform_replace_file(const char* from, const char* to) {
    malloc_ptr<wchar_t> wide_from = wide_path(from);
    malloc_ptr<wchar_t> wide_to = wide_path(to);
    if (wide_from == nullptr || wide_to == nullptr) {
        std::printf("error: replace '%s' with '%s' - cannot convert the path to UTF-16\n", to,
                    from);
        return -1;
    }
    if (MoveFileExW(wide_from.get(), wide_to.get(), MOVEFILE_REPLACE_EXISTING) == 0) {
        const DWORD error = GetLastError();
        char reason[256];
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reason, sizeof reason, nullptr);
        // The system's text ends with a full stop and CRLF; the line gets its own end.
        while (length > 0 && (reason[length - 1] == '\r' || reason[length - 1] == '\n' ||
                              reason[length - 1] == '.' || reason[length - 1] == ' '))
            --length;
        if (length == 0)
            length = static_cast<DWORD>(std::snprintf(reason, sizeof reason, "system error %lu",
                                                      static_cast<unsigned long>(error)));
        std::printf("error: replace '%s' with '%s' - %.*s\n", to, from, static_cast<int>(length),
                    reason);
        return -1;
    }
    return 0;
}

bool platform_is_terminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

// The image is small; reading it whole keeps this side simple.
uint8_t* platform_map_file_copy(FILE*, size_t) {
    return nullptr;
}

void platform_unmap_file_copy(uint8_t*, size_t) {}
