// Stand-ins for the few calls the program needs beyond standard C++: file status,
// case-folding comparison and string duplication.
#pragma once

#include <cstddef>

// 0 when something (a file, a directory, anything) exists under the path, -1 otherwise.
int platform_stat64(const char* path);

// 1 when the path names a regular file, 0 otherwise (missing, directory, FIFO, device).
int platform_is_regular_file(const char* path);

// 1 when the path names an existing directory, 0 otherwise.
int platform_is_directory(const char* path);

// Compares at most count bytes, folding ASCII letters to one case; <0, 0 or >0 as strncmp.
int platform_strnicmp(const char* a, const char* b, size_t count);

// A heap copy of text (release with free), or null when memory is exhausted.
char* platform_strdup(const char* text);
