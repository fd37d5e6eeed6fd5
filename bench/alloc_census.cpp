// A heap census for bench/run, preloaded into a run of the program (LD_PRELOAD): it counts the
// calls of malloc, calloc and realloc, and those asking for 16 KiB or more, and prints both
// counts on standard error when the process ends. The C library's own small allocations (a
// stream's structure and its buffer) stay below that size, so a count of large allocations
// that grows with the number of maps shows a buffer allocated per map. glibc only: it
// forwards to glibc's __libc_* entry points.
#include <cstddef>
#include <cstdio>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

constexpr size_t large_allocation = 16 * 1024;
unsigned long allocations = 0;
unsigned long large_allocations = 0;

void count(size_t size) {
    ++allocations;
    if (size >= large_allocation)
        ++large_allocations;
}

struct census_report {
    ~census_report() {
        std::fprintf(stderr, "alloc-census: %lu allocations, %lu of %zu bytes or more\n",
                     allocations, large_allocations, large_allocation);
    }
} report;

}  // namespace

extern "C" {
void* malloc(size_t size) {
    count(size);
    return __libc_malloc(size);
}
void* calloc(size_t count_of, size_t size) {
    count(count_of * size);
    return __libc_calloc(count_of, size);
}
void* realloc(void* pointer, size_t size) {
    count(size);
    return __libc_realloc(pointer, size);
}
}
