// Every output file of the run, whatever it holds (a picture, a tileset, a Tiled file), is
// written here: the overwrite question first, then the file under a temporary name that
// replaces the old one only when complete.
#pragma once

#include <cstddef>
#include <cstdio>

// True for yes, false for no (end of input counts as no).
bool ask_yes_no(const char* prompt);

// The question "may this file be written?", asked before any output file is opened: true
// when nothing exists under the path, when overwrite is set, or when the user says yes to
// the overwrite question.
bool confirm_output_overwrite(const char* path, bool overwrite);

// What goes into an open output file: 0, or a negative result after its own line.
using output_body = int (*)(FILE* file, const void* job);

// One output file: the overwrite question, then body on the file opened for writing, then
// flush and close. A write can fail late (a full disk shows when the buffer is flushed or the
// file closed), so the file counts as written only when every step, the close included,
// succeeded; otherwise "error: write KIND 'PATH'" ("error: write 'PATH'" for a null kind).
// A regular file is written under a temporary name and replaces the old one only when
// complete: on any failure the name keeps what it held. 0, or -1 (also when the user said no).
int write_output_file(const char* path, bool overwrite, const char* kind, output_body body,
                      const void* job);

// Bytes composed in memory, written as one output file by write_output_file. A failed write
// of the bytes prints failed_line (when not null) before write_output_file's own line.
struct output_bytes {
    const void* data;
    size_t size;
    const char* failed_line;
};

// write_output_file for bytes held in memory. 0 or -1.
int write_output_bytes(const char* path, bool overwrite, const char* kind,
                       const output_bytes* bytes);
