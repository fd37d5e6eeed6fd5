// Releases a caller's fat_volume on every path out of a loader.
#pragma once

#include "disk/fat_volume.h"

class scoped_volume {
public:
    scoped_volume() = default;
    ~scoped_volume() { fat_volume_free(&volume_, 0); }
    scoped_volume(const scoped_volume&) = delete;
    scoped_volume& operator=(const scoped_volume&) = delete;
    fat_volume* get() { return &volume_; }

private:
    fat_volume volume_{};
};
