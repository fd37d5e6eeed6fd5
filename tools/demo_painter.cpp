// Pixel drawing on one demo tile picture: rectangles, ellipses, lines, peaks and outlines.
#include "demo_painter.h"

#include <algorithm>
#include <cstdlib>

#include "tiles/disk_tiles.h"

namespace demo {

namespace {

constexpr int side = disk_tile_size;

bool on_tile(int x, int y) {
    return x >= 0 && x < side && y >= 0 && y < side;
}

size_t pixel_index(int x, int y) {
    return static_cast<size_t>(y * side + x);
}

}  // namespace

void painter::dot(int x, int y, uint8_t c) {
    // Every shape draws through this clipped dot, so shapes may run past the tile's edges.
    if (on_tile(x, y))
        p[pixel_index(x, y)] = c;
}

// Unlike dot, this has no bounds check, so callers must keep x and y on the tile.
uint8_t painter::at(int x, int y) const {
    return p[pixel_index(x, y)];
}

void painter::fill(uint8_t c) {
    p.fill(c);
}

void painter::rect(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) dot(x, y, c);
}

void painter::ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (x * x * ry * ry + y * y * rx * rx <= rx * rx * ry * ry + rx * ry)
                dot(cx + x, cy + y, c);
}

void painter::disc(int cx, int cy, int r, uint8_t c) {
    ellipse(cx, cy, r, r, c);
}

// Uses an integer error term in both axes, so lines in any direction are drawn without gaps, and
// both end points are drawn.
void painter::line(int x0, int y0, int x1, int y1, uint8_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        dot(x0, y0, c);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void painter::peak(int x, int y, int half_width, int base_y, uint8_t left, uint8_t right) {
    for (int row = y; row <= base_y; ++row) {
        // The half width grows in proportion to the distance below the apex. std::max avoids
        // division by zero when base_y equals y. For example, peak(21, 4, 11, 27) gives 11 * 11 /
        // 23 = 5 at row 15, so x 16 to 26. The apex column (dx = 0) takes the left colour.
        const int w = (row - y) * half_width / std::max(base_y - y, 1);
        for (int dx = -w; dx <= w; ++dx) dot(x + dx, row, dx <= 0 ? left : right);
    }
}

void painter::speckle(random_source& random, int count, uint8_t c) {
    // Positions may repeat, so fewer than count distinct pixels may change.
    for (int i = 0; i < count; ++i) dot(random.below(side), random.below(side), c);
}

void painter::outline() {
    // Reads this unchanged copy, so black pixels added here do not count as opaque and the outline
    // stays one pixel wide. Only clear pixels with an opaque pixel directly beside them (left,
    // right, up or down) are blackened.
    const tile_picture before = p;
    const auto solid = [&](int x, int y) {
        return on_tile(x, y) && before[pixel_index(x, y)] != clear;
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (before[pixel_index(x, y)] == clear &&
                (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1)))
                dot(x, y, black);
}

}  // namespace demo
