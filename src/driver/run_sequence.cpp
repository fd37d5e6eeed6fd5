#include "driver/run_sequence.h"

#include <cstdio>

// The run sequence is not built yet: say so and fail rather than pretend to succeed.
int run_sequence(const run_settings* /*settings*/) {
    std::puts("error: rendering is not available in this build yet");
    return 1;
}
