/*
 * Keeps one self-rewriting status line on standard error. start_progress decides once whether the
 * line is used and makes stdout fully buffered when it too is a terminal. show_progress rewrites
 * the line after a carriage return, throttled by last, and shown keeps the line's width so that a
 * shorter text blanks the rest. clear_progress and show_progress_summary blank the line and flush
 * stdout.
 */
#include "output/progress.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/shown_text.h"

namespace {

// Overwrites the line on the terminal with blanks and returns to its start.
void blank_line(size_t length) {
    std::fputc('\r', stderr);
    for (size_t i = 0; i < length; ++i) std::fputc(' ', stderr);
    std::fputc('\r', stderr);
}

}  // namespace

void start_progress(progress_line* progress) {
    *progress = progress_line{};
    progress->enabled = platform_is_terminal(stderr);
    // setvbuf may only come before any other operation on stdout, which is why start_progress must
    // run first. A null buffer with BUFSIZ lets the library supply the buffer.
    if (progress->enabled && platform_is_terminal(stdout))
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

void show_progress(progress_line* progress, int map, int count, const char* name, int percent,
                   bool force) {
    if (!progress->enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && progress->shown != 0 && now - progress->last < std::chrono::milliseconds(250))
        return;
    if (progress->shown == 0)
        std::fflush(stdout);  // the run's lines so far, before the progress line stands
    progress->last = now;
    char text[160];
    const int length = std::snprintf(text, sizeof text, "map %d of %d: %s, %d%%", map, count,
                                     shown_text(name), percent);
    // snprintf returns the length it wanted, so a text cut at the buffer counts only the 159
    // characters that were actually written. A negative result counts as nothing.
    const size_t written = length < 0                                  ? 0
                           : static_cast<size_t>(length) < sizeof text ? length
                                                                       : sizeof text - 1;
    std::fputc('\r', stderr);
    std::fputs(text, stderr);
    // Blanks over the rest of a longer line before.
    for (size_t i = written; i < progress->shown; ++i) std::fputc(' ', stderr);
    std::fflush(stderr);
    // shown only grows. After a 30-character line and then a 25-character one, it stays at 30, the
    // blanks included, so clear_progress covers all of it.
    progress->shown = written > progress->shown ? written : progress->shown;
}

void clear_progress(progress_line* progress) {
    if (progress->shown != 0) {
        blank_line(progress->shown);
        std::fflush(stderr);
        progress->shown = 0;
    }
    // Flushed even when no line was shown, to release what full buffering was holding.
    if (progress->enabled)
        std::fflush(stdout);
}

void show_progress_summary(progress_line* progress, int maps, const char* directory) {
    if (!progress->enabled)
        return;
    clear_progress(progress);
    const char* noun = maps == 1 ? "map" : "maps";
    if (directory == nullptr) {
        std::fprintf(stderr, "%d %s written to the current folder\n", maps, noun);
    } else {
        // A directory written with a trailing separator gets no second one.
        const size_t length = std::strlen(directory);
        // For example, "out/" and "out" both print as "out/", and an empty directory prints as
        // "/".
        const bool separator = length > 0 && platform_is_path_separator(directory[length - 1]);
        std::fprintf(stderr, "%d %s written to %s%s\n", maps, noun, shown_text(directory),
                     separator ? "" : "/");
    }
    std::fflush(stderr);
}
