// The owner of a stdio stream: closes it on every path out of a scope.
#pragma once

#include <cstdio>
#include <utility>

class scoped_file {
public:
    explicit scoped_file(FILE* file) : file_(file) {}
    ~scoped_file() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    scoped_file(scoped_file&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    scoped_file(const scoped_file&) = delete;
    scoped_file& operator=(const scoped_file&) = delete;
    scoped_file& operator=(scoped_file&&) = delete;
    FILE* get() const { return file_; }
    // Closes the stream now. A write can fail late (a full disk shows when the buffer is
    // flushed at the close), so a writer asks: true when there was a stream and it closed.
    bool close() {
        FILE* file = std::exchange(file_, nullptr);
        return file != nullptr && std::fclose(file) == 0;
    }

private:
    FILE* file_;
};
