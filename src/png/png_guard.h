// libpng's error path in one place: an error becomes a recorded reason and a jump back to
// run_png_step, the module's only caller of setjmp.
#pragma once

#include <png.h>

// Where the error handler leaves libpng's reason; given to png_create_*_struct as the
// error pointer.
struct png_failure {
    char reason[200];
};

// The error and warning handlers for png_create_read_struct and png_create_write_struct.
// Warnings are not shown: what libpng still accepts is read or written as it says.
[[noreturn]] void record_png_error(png_structp png, png_const_charp message);
void ignore_png_warning(png_structp png, png_const_charp message);

using png_step = void (*)(png_structp png, png_infop info, void* job);

// Runs the step under libpng's error handling: 0 when it returned, -1 when libpng reported
// an error (the reason is in the png_failure). An error jumps over the step's frames and
// those of everything it calls, so none of them may own anything with a destructor.
int run_png_step(png_structp png, png_infop info, png_step step, void* job);
