/*
 * Runs handed-over jobs on a worker thread, one at a time. give() stores a job number under lock_;
 * serve() picks it up, runs it unlocked, then stores result_ and sets done_; take() waits for
 * done_. stop_ is atomic so a running job can poll it.
 */
#include "output/second_thread.h"

#ifdef VORNAKEST_SECOND_THREAD

#include <system_error>

second_thread::second_thread(thread_job run, void* context) : run_(run), context_(context) {
    try {
        thread_ = std::thread(&second_thread::serve, this);
    } catch (const std::system_error&) {
        // No thread: started() stays false.
    }
}

second_thread::~second_thread() {
    // A thread that never started has nothing to stop or join.
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool second_thread::started() const {
    return thread_.joinable();
}

void second_thread::give(int job) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        job_ = job;
        done_ = false;
    }
    changed_.notify_all();
}

int second_thread::take() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return done_; });
    // Cleared so that a second take() without a new give() waits instead of returning the old
    // result.
    done_ = false;
    return result_;
}

void second_thread::serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return quit_ || job_ >= 0; });
        // quit_ wins over a waiting job, so a job handed over and not yet begun is dropped at
        // destruction.
        if (quit_)
            return;
        const int job = job_;
        job_ = -1;
        // Unlocked while the job runs, so that give(), take() and the destructor are not held up.
        hold.unlock();
        const int result = run_(context_, job, &stop_);
        hold.lock();
        result_ = result;
        done_ = true;
        changed_.notify_all();
    }
}

#else

second_thread::second_thread(thread_job run, void* context) : run_(run), context_(context) {}

second_thread::~second_thread() = default;

bool second_thread::started() const {
    return false;
}

// Never called: without a thread the caller hands over no job.
void second_thread::give(int) {}

int second_thread::take() {
    return -1;
}

#endif
