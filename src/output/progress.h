// One line of progress on standard error while the maps are written, when standard error is
// a terminal (scripts, pipes and tests that capture it see nothing): "map N of 31: NAME,
// P%", rewritten in place at most four times a second, and cleared before any line of the
// run is shown; after the last map, a line that says what was written where. While it is in use,
// standard output (when it is the same terminal) is fully buffered and flushed only where no
// progress line stands, so that the two never mix.
#pragma once

#include <chrono>
#include <cstddef>

struct progress_line {
    bool enabled;  // standard error is a terminal
    size_t shown;  // characters of the line on the terminal now (0: none)
    std::chrono::steady_clock::time_point last;  // when it was last rewritten
};

// Sets the line up for a run; must come before anything is printed on standard output.
void start_progress(progress_line* progress);

// Shows map `map` (1-based) of `count`, name, and the part done in percent; rewritten only
// when a quarter of a second has passed since the last rewrite, or when `force` is set.
void show_progress(progress_line* progress, int map, int count, const char* name, int percent,
                   bool force);

// Removes the line, then lets what standard output holds reach the terminal.
void clear_progress(progress_line* progress);

// When the line is in use: in its place, a last line that stays, "31 maps written to DIR/"
// (directory null: "to the current folder"), after what standard output holds.
void show_progress_summary(progress_line* progress, int maps, const char* directory);
