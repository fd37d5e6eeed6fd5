// Deterministic randomness for the demo content: xorshift sequences, cell hashes, value noise.
#pragma once

#include <cstdint>

namespace demo {

// A xorshift sequence; one seed always gives the same numbers.
struct random_source {
    uint32_t state;
    explicit random_source(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
        if (state == 0)
            state = 1;
    }
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
};

// A value bound to a position, for detail that must not depend on drawing order.
uint32_t hash_cell(int x, int y, uint32_t seed);

// Smooth value noise in whole numbers (0 to 255), so that no floating-point detail can
// change a byte of the output.
int value_noise(int x, int y, int scale, uint32_t seed);

// Three octaves of value noise at scale, scale / 2 and scale / 4, the coarsest weighing most.
int fractal_noise(int x, int y, int scale, uint32_t seed);

}  // namespace demo
