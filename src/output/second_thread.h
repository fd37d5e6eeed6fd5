// The run's second thread: one job at a time, handed over by the run's own thread, which
// goes on with its work and takes the result when it needs it (a queue of one job in work
// and none waiting). Only the run's thread prints, asks and touches files; a job writes
// only into what its context gives it, and the run's thread reads that only after take().
#pragma once

#include <atomic>
#include <cstddef>

// The C++ library of MinGW's win32 thread model (GCC before 13) has no std::thread: there
// the run has no second thread, started() is false, and the caller does every job itself.
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
#define VORNAKEST_SECOND_THREAD 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

// Does job number `job` for the context; 0 or -1. It looks at *stop now and then and, when
// it is set, gives up with -1.
using thread_job = int (*)(void* context, int job, const std::atomic<bool>* stop);

class second_thread {
public:
    // Starts the thread; when the system gives none, started() is false and the caller does
    // the jobs itself.
    second_thread(thread_job run, void* context);
    // Asks a job in work to stop and joins the thread: every path out of the owner's scope
    // ends the thread.
    ~second_thread();
    second_thread(const second_thread&) = delete;
    second_thread& operator=(const second_thread&) = delete;

    bool started() const;
    // Hands over a job; the thread must be started and hold none (none given, or the last
    // one taken).
    void give(int job);
    // Waits for the job handed over and returns its result.
    int take();

private:
    thread_job run_;
    void* context_;
#ifdef VORNAKEST_SECOND_THREAD
    void serve();

    std::mutex lock_;
    std::condition_variable changed_;
    int job_ = -1;       // the job handed over and not yet begun, or -1
    bool done_ = false;  // the job handed over is done
    int result_ = 0;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
#endif
};
