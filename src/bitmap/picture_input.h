// What the BMP and PNG readers share: the length of the file still to come, against which a
// header's sizes are checked, and the buffers a picture is read into.
#pragma once

#include <cstdint>
#include <cstdio>

// Bytes from the stream's position to its end, or -1 when the stream cannot tell (a pipe).
// The position is left as it was.
long long stream_bytes_remaining(FILE* stream);

// malloc that gives a distinct buffer for a size of 0 too, so that an empty picture is not
// mistaken for exhausted memory; null when the size does not fit a size_t or malloc fails.
void* allocate_picture_buffer(uint64_t size);
