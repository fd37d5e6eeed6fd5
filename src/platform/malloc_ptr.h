// The owner of a buffer from malloc, calloc or realloc: frees it on every path out of a scope.
#pragma once

#include <cstdlib>
#include <memory>

struct free_deleter {
    void operator()(void* buffer) const { std::free(buffer); }
};

template <typename T>
using malloc_ptr = std::unique_ptr<T, free_deleter>;
