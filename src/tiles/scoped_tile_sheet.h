// Releases a caller's tile sheet on every path out of a loader, as scoped_volume does for
// a disk image.
#pragma once

#include "tiles/tile_sheet.h"

class scoped_tile_sheet {
public:
    scoped_tile_sheet() = default;
    ~scoped_tile_sheet() { free_tile_sheet(&sheet_); }
    scoped_tile_sheet(const scoped_tile_sheet&) = delete;
    scoped_tile_sheet& operator=(const scoped_tile_sheet&) = delete;
    tile_sheet* get() { return &sheet_; }
    const tile_sheet* get() const { return &sheet_; }

private:
    tile_sheet sheet_{};
};
