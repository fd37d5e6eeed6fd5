// The names of the temporary files of platform_create_temp_file, shared by both systems.
#pragma once

#include <cstddef>
#include <string>

// A fresh candidate name beside final_path: final_path with the last seven bytes of its file
// name cut (at the start of a character; a file name of seven bytes or fewer is kept whole),
// platform_temp_mark and six letters or digits that differ from call to call and from process
// to process. The name is never longer than final_path (in bytes, and so in characters) unless
// its file name is that short. The caller creates it exclusively (O_EXCL) and asks for
// another when it exists.
std::string temp_file_name(const char* final_path);

// The start of the character that holds the byte at offset at of the text (at most its
// length): UTF-8 on POSIX systems, the ANSI code page on Windows. Each system's platform
// file has it.
size_t platform_character_start(const char* text, size_t at);

// How many names to try before giving up: a clash is rare, a run of them means that
// something else is wrong.
constexpr int temp_name_attempts = 100;
