// Stand-ins for the few calls the program needs beyond standard C++: file status,
// case-folding comparison, string duplication, path separators and replacing a file.
// platform_posix.cpp and platform_windows.cpp implement them; CMake compiles the one that
// matches the target system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// True when something (a file, a directory, anything) exists under the path.
bool platform_path_exists(const char* path);

// True when the path names a regular file (not missing, a directory, a FIFO or a device).
bool platform_is_regular_file(const char* path);

// True when the path names an existing directory; a trailing separator is allowed.
bool platform_is_directory(const char* path);

// Compares at most count bytes, folding ASCII letters to one case; <0, 0 or >0 as strncmp.
int platform_strnicmp(const char* a, const char* b, size_t count);

// A heap copy of text (release with free), or null when memory is exhausted.
char* platform_strdup(const char* text);

// True when the character separates folders in a path: '/', and on Windows also '\'.
bool platform_is_path_separator(char c);

// Moves the file from over to, replacing a file already there, in one step: the name to
// names either the old file or the new one, never a partial one (both must be on the same
// volume). 0, or -1 after printing why.
int platform_replace_file(const char* from, const char* to);

// True when the stream is connected to a terminal (a console on Windows).
bool platform_is_terminal(FILE* stream);

// The first size bytes of an open file as private, writable memory: changes stay in memory,
// and only the pages that are read take memory (a mapping, on POSIX systems). Null where the
// file cannot be mapped (and always on Windows): the caller then reads the file itself.
uint8_t* platform_map_file_copy(FILE* file, size_t size);
// Releases a result of platform_map_file_copy of that size.
void platform_unmap_file_copy(uint8_t* bytes, size_t size);
