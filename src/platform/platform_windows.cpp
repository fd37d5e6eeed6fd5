// The platform calls on Windows. Paths are UTF-8 inside the program (the arguments arrive as
// UTF-16 through wmain and platform_utf8_main); every call here turns them into UTF-16 for the
// system's wide calls, so that a name outside the ANSI code page works too.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/malloc_ptr.h"
#include "platform/platform.h"
#include "platform/shown_text.h"
#include "platform/temp_name.h"

namespace {

// The text in UTF-16, or null when it is not valid UTF-8 or memory is exhausted.
malloc_ptr<wchar_t> wide_path(const char* path) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    malloc_ptr<wchar_t> wide(static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * length)));
    if (wide == nullptr ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), length) != length)
        return nullptr;
    return wide;
}

// The UTF-16 text in UTF-8; false when it is not valid UTF-16 (a lone surrogate).
bool utf8_text(const wchar_t* text, std::string* utf8) {
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return false;
    utf8->resize(static_cast<size_t>(length));
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8->data(), length,
                               nullptr, nullptr) == length;
}

UINT original_output_code_page = 0;

void restore_output_code_page() {
    SetConsoleOutputCP(original_output_code_page);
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

// A path that is not valid UTF-8 names no file: fopen's "invalid argument".
FILE* platform_fopen(const char* path, const char* mode) {
    malloc_ptr<wchar_t> wide_name = wide_path(path);
    malloc_ptr<wchar_t> wide_mode = wide_path(mode);
    if (wide_name == nullptr || wide_mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(wide_name.get(), wide_mode.get());
}

bool platform_path_exists(const char* path) {
    return file_mode(path) != 0;
}

bool platform_is_regular_file(const char* path) {
    return (file_mode(path) & _S_IFMT) == _S_IFREG;
}

bool platform_is_directory(const char* path) {
    return (file_mode(path) & _S_IFMT) == _S_IFDIR;
}

namespace {

// The volume and file index of the file the path leads to, links followed; false when it
// cannot be opened to be asked.
bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION* identity) {
    malloc_ptr<wchar_t> wide = wide_path(path);
    if (wide == nullptr)
        return false;
    // Backup semantics open folders too; no access right is needed to read the identity.
    const HANDLE handle =
        CreateFileW(wide.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, identity) != 0;
    CloseHandle(handle);
    return known;
}

// The full, absolute form of the path (".." and "." resolved, '/' as '\'), or null.
malloc_ptr<wchar_t> full_path(const char* path) {
    malloc_ptr<wchar_t> wide = wide_path(path);
    if (wide == nullptr)
        return nullptr;
    const DWORD length = GetFullPathNameW(wide.get(), 0, nullptr, nullptr);
    if (length == 0)
        return nullptr;
    malloc_ptr<wchar_t> full(static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * length)));
    if (full == nullptr || GetFullPathNameW(wide.get(), length, full.get(), nullptr) >= length)
        return nullptr;
    return full;
}

}  // namespace

// The file IDs where the system gives them; otherwise (a file system that gives none) the
// full paths, compared without letter case as the system's own names are.
bool platform_same_file(const char* a, const char* b) {
    if (!platform_path_exists(a) || !platform_path_exists(b))
        return false;
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    if (file_identity(a, &first) && file_identity(b, &second)) {
        return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh &&
               first.nFileIndexLow == second.nFileIndexLow;
    }
    malloc_ptr<wchar_t> full_a = full_path(a);
    malloc_ptr<wchar_t> full_b = full_path(b);
    return full_a != nullptr && full_b != nullptr &&
           CompareStringOrdinal(full_a.get(), -1, full_b.get(), -1, TRUE) == CSTR_EQUAL;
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

int platform_make_directory(const char* path) {
    malloc_ptr<wchar_t> wide = wide_path(path);
    if (wide == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return _wmkdir(wide.get()) == 0 ? 0 : -1;
}

// rename() refuses an existing target on Windows; MoveFileExW replaces it.
int platform_replace_file(const char* from, const char* to) {
    malloc_ptr<wchar_t> wide_from = wide_path(from);
    malloc_ptr<wchar_t> wide_to = wide_path(to);
    if (wide_from == nullptr || wide_to == nullptr) {
        std::printf("error: replace '%s' with '%s' - cannot convert the path to UTF-16\n",
                    shown_text(to), shown_text(from));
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
        std::printf("error: replace '%s' with '%s' - %.*s\n", shown_text(to), shown_text(from),
                    static_cast<int>(length), reason);
        return -1;
    }
    return 0;
}

// Windows has neither signal; the standard streams are left as the C runtime set them up.
void platform_prepare_process() {}

bool platform_is_terminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

int platform_utf8_main(int argc, wchar_t** argv, int (*main_function)(int, char**)) {
    // The messages name paths in UTF-8. Without a console (0) there is nothing to set; the
    // console's own code page is put back at exit, for the programs run after this one.
    original_output_code_page = GetConsoleOutputCP();
    if (original_output_code_page != 0 && original_output_code_page != CP_UTF8 &&
        SetConsoleOutputCP(CP_UTF8))
        std::atexit(restore_output_code_page);
    std::vector<std::string> arguments(static_cast<size_t>(argc));
    std::vector<char*> utf8_argv;
    for (int i = 0; i < argc; ++i) {
        if (!utf8_text(argv[i], &arguments[i])) {
            std::printf("error: argument %d is not valid UTF-16\n", i);
            return 1;
        }
        utf8_argv.push_back(arguments[i].data());
    }
    utf8_argv.push_back(nullptr);
    return main_function(argc, utf8_argv.data());
}

// Symbolic links are not followed here: the C runtime's status calls see through them, and
// the move replaces the link itself.
char* platform_replaceable_file(const char* path) {
    const unsigned mode = file_mode(path);
    const size_t length = std::strlen(path);
    // A new file is made under a name; "" or "folder\" name none.
    const bool names_file = length > 0 && !platform_is_path_separator(path[length - 1]);
    if (mode == 0 ? names_file : (mode & _S_IFMT) == _S_IFREG)
        return platform_strdup(path);
    return nullptr;
}

int platform_create_temp_file(const char* final_path, platform_temp_file* temp) {
    *temp = platform_temp_file{nullptr, nullptr, -1};
    malloc_ptr<wchar_t> wide_final = wide_path(final_path);
    if (wide_final == nullptr) {
        errno = EINVAL;
        return -1;
    }
    struct _stat64 old;
    const bool replacing = _wstat64(wide_final.get(), &old) == 0;
    // fopen refuses a read-only file; replacing it must not get past that.
    if (replacing && _waccess(wide_final.get(), 2) != 0)
        return -1;
    int fd = -1;
    std::string name;
    for (int attempt = 0; fd < 0 && attempt < temp_name_attempts; ++attempt) {
        name = temp_file_name(final_path);
        malloc_ptr<wchar_t> wide_name = wide_path(name.c_str());
        if (wide_name == nullptr) {
            errno = EINVAL;
            return -1;
        }
        fd = _wopen(wide_name.get(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    temp->temp_path = platform_strdup(name.c_str());
    temp->file = temp->temp_path != nullptr ? _fdopen(fd, "wb") : nullptr;
    if (temp->file == nullptr) {
        _close(fd);
        malloc_ptr<wchar_t> wide_name = wide_path(name.c_str());
        if (wide_name != nullptr)
            _wunlink(wide_name.get());
        std::free(temp->temp_path);
        temp->temp_path = nullptr;
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

int platform_commit_temp_file(platform_temp_file* temp, const char* final_path) {
    const int result = platform_replace_file(temp->temp_path, final_path);
    if (result == 0) {
        std::free(temp->temp_path);
        temp->temp_path = nullptr;
    }
    platform_discard_temp_file(temp);
    return result;
}

void platform_discard_temp_file(platform_temp_file* temp) {
    if (temp->file != nullptr)
        std::fclose(temp->file);
    if (temp->temp_path != nullptr) {
        malloc_ptr<wchar_t> wide_name = wide_path(temp->temp_path);
        if (wide_name != nullptr)
            _wunlink(wide_name.get());
    }
    std::free(temp->temp_path);
    *temp = platform_temp_file{nullptr, nullptr, -1};
}
