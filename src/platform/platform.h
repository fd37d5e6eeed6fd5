// Stand-ins for the few calls the program needs beyond standard C++: opening files, file status,
// case-folding comparison, string duplication, path separators, replacing a file and the
// temporary files that output files are written to before they replace their final names.
// platform_posix.cpp and platform_windows.cpp implement them; CMake compiles the one that
// matches the target system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Paths are UTF-8 on Windows (turned into UTF-16 for the system's wide calls, so that any file
// name works whatever the ANSI code page) and bytes as given elsewhere. Every file the program
// opens by name is opened here.

// std::fopen of the path.
FILE* platform_fopen(const char* path, const char* mode);

// True when something (a file, a directory, anything) exists under the path.
bool platform_path_exists(const char* path);

// True when the path names a regular file (not missing, a directory, a FIFO or a device).
bool platform_is_regular_file(const char* path);

// True when the path names an existing directory; a trailing separator is allowed.
bool platform_is_directory(const char* path);

// True when both paths lead to one existing file, however they are spelled: through symbolic
// or hard links, "./" and "../" parts, or letter case where the system ignores it.
bool platform_same_file(const char* a, const char* b);

// Compares at most count bytes, folding ASCII letters to one case; <0, 0 or >0 as strncmp.
int platform_strnicmp(const char* a, const char* b, size_t count);

// A heap copy of text (release with free), or null when memory is exhausted.
char* platform_strdup(const char* text);

// True when the character separates folders in a path: '/', and on Windows also '\'.
bool platform_is_path_separator(char c);

// Makes one directory, whose parent must exist. 0, or -1 with errno set and nothing printed.
int platform_make_directory(const char* path);

// Makes the directory and every missing folder above it, as "mkdir -p" does; a directory
// that is already there is kept. 0, or -1 after printing which folder could not be made.
int platform_create_directories(const char* path);

// Moves the file from over to, replacing a file already there, in one step: the name to
// names either the old file or the new one, never a partial one (both must be on the same
// volume). 0, or -1 after printing why.
int platform_replace_file(const char* from, const char* to);

// Readies the process for its writes, first thing in main: a write past a file size limit or
// into a pipe whose reader has gone fails with its error (EFBIG, EPIPE) instead of ending the
// process with a signal (SIGXFSZ, SIGPIPE), and a standard stream that was closed gets a
// stand-in that refuses writes and reads nothing, so that no file the run opens takes its
// number and with it the lines meant for that stream.
void platform_prepare_process();

// True when the stream is connected to a terminal (a console on Windows).
bool platform_is_terminal(FILE* stream);

#ifdef _WIN32
// The program's entry on Windows, called from wmain: sets the console's output code page to
// UTF-8 (put back at exit), turns the UTF-16 arguments into UTF-8 and returns
// main_function's status; 1 after a line when an argument is not valid UTF-16.
int platform_utf8_main(int argc, wchar_t** argv, int (*main_function)(int, char**));
#endif

// Reads size bytes from the stream's position into bytes: true when all of them came. A file
// that another program shortened after its size was taken gives fewer.
bool platform_read_all(FILE* file, void* bytes, size_t size);
// A test's way to change the file at exactly that moment: when set (it is null otherwise),
// platform_read_all calls it with the stream just before it reads.
extern void (*platform_read_hook)(FILE* file);

// An output file written under a temporary name in the folder of its final name, or with no
// name at all where the system allows it (Linux's O_TMPFILE, which leaves nothing behind even
// when the process is killed), and given the final name only once it is complete.
struct platform_temp_file {
    FILE* file;       // open for binary writing; the caller closes it before the commit
    char* temp_path;  // the temporary name (heap), or null while the file has none
    int link_fd;      // a second descriptor of a file without a name, to name it by; or -1
};

// The temporary names: the final name with its last seven bytes replaced by this mark and six
// letters or digits, as "u2.Lege~a8Xk2Q" for "u2.Legends.bmp", so that a name the system takes
// as a final name it takes as a temporary one too; a name of seven bytes or fewer is kept
// whole ("a.bmp~a8Xk2Q").
constexpr const char* platform_temp_mark = "~";

// What an output name stands for: a heap copy (release with free) of the path of the regular
// file to replace, symbolic links followed (so that a link stays a link and its target is
// replaced), or of the path where a new file is to be made; null when the name stands for
// something else (a directory, a device, a FIFO), cannot be looked at, or memory is exhausted.
// Such a name is opened and written directly.
char* platform_replaceable_file(const char* path);

// Makes an empty temporary file for writing in the folder of final_path (a result of
// platform_replaceable_file). It gets the permissions of the file it will replace, and its
// owner and group where the system allows (on POSIX systems), or the ones a new file gets
// (0666 less the umask). Refused, as opening final_path for writing would be,
// when the file there cannot be written. 0, or -1 with errno set and nothing printed (the
// caller names what could not be opened, as for fopen).
int platform_create_temp_file(const char* final_path, platform_temp_file* temp);

// Gives the temporary file, complete and closed, the final name in one step, replacing what
// was there; on failure removes it and leaves the final name as it was. 0, or -1 after
// printing why.
int platform_commit_temp_file(platform_temp_file* temp, const char* final_path);

// Closes the temporary file when still open and removes it.
void platform_discard_temp_file(platform_temp_file* temp);
