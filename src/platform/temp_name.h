// The names of the temporary files of platform_create_temp_file, shared by both systems.
#pragma once

#include <string>

// A fresh candidate name beside final_path: final_path with the last seven bytes of its file
// name cut (at the start of a character; a file name of seven bytes or fewer is kept whole),
// platform_temp_mark and six letters or digits that differ from call to call and from process
// to process. The name is never longer than final_path (in bytes, and so in characters) unless
// its file name is that short. The caller creates it exclusively (O_EXCL) and asks for
// another when it exists.
std::string temp_file_name(const char* final_path);

// How many names to try before giving up: a clash is rare, a run of them means that
// something else is wrong.
constexpr int temp_name_attempts = 100;
