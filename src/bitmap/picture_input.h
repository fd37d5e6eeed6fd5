// What the BMP and PNG readers share: the length of the file still to come, against which a
// header's sizes are checked, the buffers a picture is read into, and the caller's own check
// of a picture's size.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bitmap/bitmap_file.h"

// The caller's check of a picture's size, asked with the header of the picture (as read_bitmap
// gives it) before any pixel buffer is made: accept returns 0 to read on, or -1 after printing
// why the caller cannot take the picture.
struct picture_check {
    int (*accept)(const bitmap_header* header, void* context);
    void* context;
};

// Bytes from the stream's position to its end, or -1 when the stream cannot tell (a pipe).
// The position is left as it was.
long long stream_bytes_remaining(FILE* stream);

// malloc that gives a distinct buffer for a size of 0 too, so that an empty picture is not
// mistaken for exhausted memory; null when the size does not fit a size_t or malloc fails.
void* allocate_picture_buffer(uint64_t size);
