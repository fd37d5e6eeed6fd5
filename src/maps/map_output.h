// Writing one map picture (or a tile sheet) to its BMP or PNG file, asking before an
// existing file is replaced.
#pragma once

#include "maps/image_buffer.h"

enum class picture_format { bmp, png };

// The question "may this file be written?", asked before any output file is opened: true
// when nothing exists under the path, when overwrite is set, or when the user says yes to
// the overwrite question.
bool confirm_output_overwrite(const char* path, bool overwrite);

// 0 when the file was written and closed, -1 otherwise (also when the user said no).
int write_map_picture(const char* path, const image_buffer* image, bool overwrite,
                      picture_format format);
// True for yes, false for no (end of input counts as no).
bool ask_yes_no(const char* prompt);
