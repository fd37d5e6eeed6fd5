// Stand-ins for the few calls the program needs beyond standard C++: file status,
// case-folding comparison and string duplication.
#pragma once

#include <cstddef>

// True when something (a file, a directory, anything) exists under the path.
bool platform_path_exists(const char* path);

// True when the path names a regular file (not missing, a directory, a FIFO or a device).
bool platform_is_regular_file(const char* path);

// True when the path names an existing directory.
bool platform_is_directory(const char* path);

// Compares at most count bytes, folding ASCII letters to one case; <0, 0 or >0 as strncmp.
int platform_strnicmp(const char* a, const char* b, size_t count);

// A heap copy of text (release with free), or null when memory is exhausted.
char* platform_strdup(const char* text);
