/*
 * Turns libpng errors into a saved reason and a long jump back to run_png_step, which then returns
 * -1.
 */
#include "png/png_guard.h"

#include <csetjmp>
#include <cstdio>

void record_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    // Copies the message, cut to fit the buffer and always terminated.
    std::snprintf(failure->reason, sizeof failure->reason, "%s", message);
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

int run_png_step(png_structp png, png_infop info, png_step step, void* job) {
    if (setjmp(png_jmpbuf(png)) != 0)
        return -1;
    step(png, info, job);
    return 0;
}
