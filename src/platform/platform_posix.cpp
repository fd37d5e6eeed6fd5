// The platform calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/shown_text.h"
#include "platform/temp_name.h"

FILE* platform_fopen(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool platform_path_exists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

bool platform_is_regular_file(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool platform_is_directory(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// One file is one inode of one device, whatever names lead to it.
bool platform_same_file(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

static int fold_ascii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int platform_strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int ca = fold_ascii(static_cast<unsigned char>(a[i]));
        const int cb = fold_ascii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

char* platform_strdup(const char* text) {
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

bool platform_is_path_separator(char c) {
    return c == '/';
}

int platform_make_directory(const char* path) {
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

// rename() replaces an existing target atomically on POSIX systems.
int platform_replace_file(const char* from, const char* to) {
    if (std::rename(from, to) != 0) {
        std::printf("error: replace '%s' with '%s' - %s\n", shown_text(to), shown_text(from),
                    std::strerror(errno));
        return -1;
    }
    return 0;
}

void platform_prepare_process() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // /dev/null opened for reading: writes to it fail (EBADF) as to a closed stream.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int stand_in = open("/dev/null", O_RDONLY);
        if (stand_in >= 0 && stand_in != fd) {
            dup2(stand_in, fd);
            close(stand_in);
        }
    }
}

bool platform_is_terminal(FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

namespace {

// How many symbolic links a name may go through, as the system's own limit (40 on Linux).
constexpr int link_hops = 40;

// The folder part of a path with its final '/', or "" for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The target of the symbolic link, or "" when it cannot be read.
std::string link_target(const char* link, off_t recorded_size) {
    // A link's recorded size is its target's length; some (as in /proc) record 0.
    std::vector<char> target(recorded_size > 0 ? static_cast<size_t>(recorded_size) + 1 : 4096);
    const ssize_t length = readlink(link, target.data(), target.size());
    // A full buffer may hold a cut target (the link changed while it was read).
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return "";
    return std::string(target.data(), static_cast<size_t>(length));
}

}  // namespace

char* platform_replaceable_file(const char* path) {
    std::string current = path;
    for (int hop = 0; hop <= link_hops; ++hop) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0) {
            // A new file is made under a name; "" or "folder/" name none.
            const bool new_file = errno == ENOENT && !current.empty() && current.back() != '/';
            return new_file ? platform_strdup(current.c_str()) : nullptr;
        }
        if (S_ISREG(status.st_mode))
            return platform_strdup(current.c_str());
        if (!S_ISLNK(status.st_mode))
            return nullptr;
        const std::string target = link_target(current.c_str(), status.st_size);
        if (target.empty())
            return nullptr;
        // A relative target is relative to the folder of the link.
        current = target[0] == '/' ? target : folder_of(current) + target;
    }
    return nullptr;  // a loop: opening the name reports it
}

int platform_create_temp_file(const char* final_path, platform_temp_file* temp) {
    *temp = platform_temp_file{nullptr, nullptr, -1};
    struct stat old;
    const bool replacing = stat(final_path, &old) == 0;
    // fopen refuses a file that cannot be written; replacing it must not get past that.
    if (replacing && faccessat(AT_FDCWD, final_path, W_OK, AT_EACCESS) != 0)
        return -1;
    int fd = -1;
#ifdef O_TMPFILE
    // A file without a name is named later through /proc; without /proc it could not be.
    if (access("/proc/self/fd", X_OK) == 0) {
        const std::string folder = folder_of(final_path);
        fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        temp->link_fd = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        if (fd >= 0 && temp->link_fd < 0) {
            close(fd);
            fd = -1;
        }
    }
#endif
    // Otherwise (a file system without O_TMPFILE, such as some network ones) a named file.
    std::string name;
    for (int attempt = 0; fd < 0 && attempt < temp_name_attempts; ++attempt) {
        name = temp_file_name(final_path);
        fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    if (temp->link_fd < 0) {
        temp->temp_path = platform_strdup(name.c_str());
        if (temp->temp_path == nullptr) {
            unlink(name.c_str());
            close(fd);
            errno = ENOMEM;
            return -1;
        }
    }
    if (replacing) {
        // The old file's owner and group where the system allows it (the owner only for
        // root), else its group alone (for the group's members).
        if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither: the new file is the user's, as any file the user makes.
        }
        // Then its permissions, as far as they can be set (a change of owner clears some).
        fchmod(fd, old.st_mode & 0777);
    }
    temp->file = fdopen(fd, "wb");
    if (temp->file == nullptr) {
        const int error = errno;
        close(fd);
        platform_discard_temp_file(temp);
        errno = error;
        return -1;
    }
    return 0;
}

int platform_commit_temp_file(platform_temp_file* temp, const char* final_path) {
    if (temp->temp_path == nullptr) {
        char fd_path[32];
        std::snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d", temp->link_fd);
        // Where no file exists yet the link is made under the final name at once.
        if (linkat(AT_FDCWD, fd_path, AT_FDCWD, final_path, AT_SYMLINK_FOLLOW) == 0) {
            platform_discard_temp_file(temp);
            return 0;
        }
        // A link replaces nothing: an existing file is replaced through a temporary name.
        std::string name;
        int linked = -1;
        for (int attempt = 0; linked != 0 && errno == EEXIST && attempt < temp_name_attempts;
             ++attempt) {
            name = temp_file_name(final_path);
            linked = linkat(AT_FDCWD, fd_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked != 0) {
            std::printf("error: link '%s' - %s\n", shown_text(final_path), std::strerror(errno));
            platform_discard_temp_file(temp);
            return -1;
        }
        temp->temp_path = platform_strdup(name.c_str());
        if (temp->temp_path == nullptr) {
            unlink(name.c_str());
            std::puts("memory exhausted!");
            platform_discard_temp_file(temp);
            return -1;
        }
    }
    if (platform_replace_file(temp->temp_path, final_path) < 0) {
        platform_discard_temp_file(temp);
        return -1;
    }
    std::free(temp->temp_path);
    temp->temp_path = nullptr;
    platform_discard_temp_file(temp);
    return 0;
}

void platform_discard_temp_file(platform_temp_file* temp) {
    if (temp->file != nullptr)
        std::fclose(temp->file);
    if (temp->link_fd >= 0)
        close(temp->link_fd);
    if (temp->temp_path != nullptr)
        unlink(temp->temp_path);
    std::free(temp->temp_path);
    *temp = platform_temp_file{nullptr, nullptr, -1};
}
