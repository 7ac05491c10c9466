/*
 * Keeps a table of threads under process-wide numbers and starts, stops and kills them by number.
 * createThread only builds and files a thread; start has to be called before its procedure runs.
 * The table is guarded by lock_, which is re-entrant, so an operation can hold it while getThread
 * takes it again. Errors from a thread or a failed lookup come out of start, stop and kill wrapped
 * in the runner's own error types.
 */
#include "ThreadRunner.h"

#include <atomic>
#include <chrono>
#include <new>

namespace ZarvelCorelib {
namespace {

// Numbers threads across every runner of the process.
std::atomic<int> threadCounter{0};

} // namespace

ThreadRunner::ThreadRunner() = default;

ThreadRunner::~ThreadRunner() {
    try {
        ThreadLockGuard guard(lock_);
        bool waited = false;
        for (auto& entry : threads_) {
            Thread* thread = entry.second.get();
            // makeUndefined throws on a thread that is already undefined, so such entries are
            // passed over.
            if (thread == nullptr || thread->getState() == Thread::Undefined)
                continue;
            if (!waited && thread->getState() == Thread::StopSignalled) {
                // A last chance for a thread that was told to stop to end by itself.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The 50 ms pause happens once for the whole table, not once per thread.
                waited = true;
            }
            try {
                thread->makeUndefined(true);
            } catch (const Exception&) {
                // One thread that will not end keeps none of the others.
            }
        }
        for (auto entry = threads_.begin(); entry != threads_.end();) {
            // erase returns the entry after the removed one, which keeps the loop valid while the
            // table shrinks.
            if (entry->second == nullptr || entry->second->getState() == Thread::Undefined)
                entry = threads_.erase(entry);
            else
                ++entry;
        }
    } catch (const Exception&) {
    }
    // Threads still left are deleted with the table; each waits for its procedure to end.
}

int ThreadRunner::createThread(const std::string& name, Thread::Procedure procedure,
                               Thread::Parameters parameters) {
    // Checked before the thread is built, so a null parameter leaves no entry behind and uses up
    // no number.
    for (const auto& parameter : parameters) {
        if (parameter == nullptr)
            ZARVEL_THROW(
                CreateThread_NullParameter,
                "@thread-runner.create-thread.null-parameter{One or more of the parameters was NULL};");
    }
    std::unique_ptr<Thread> thread;
    try {
        thread = std::make_unique<Thread>(name, procedure, std::move(parameters));
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(CreateThread_OutOfMemory, outOfMemoryTemplate);
    }
    thread->setRunner(this);
    // The atomic increment gives distinct numbers even to runners working at the same time; the
    // first thread of the process gets 1.
    const int number = ++threadCounter;
    ThreadLockGuard guard(lock_);
    threads_[number] = std::move(thread);
    return number;
}

Thread& ThreadRunner::getThread(int number) {
    ThreadLockGuard guard(lock_);
    auto entry = threads_.find(number);
    if (entry == threads_.end() || entry->second == nullptr)
        ZARVEL_THROW(Thread_NotFound,
                     "@thread.not-found{Trying to access thread %, but that thread does not exist};", number);
    // The lock is released on return, so the reference is good only as long as the entry stays in
    // the table.
    return *entry->second;
}

void ThreadRunner::start(int number) {
    try {
        ThreadLockGuard guard(lock_);
        // The lock level goes from 1 to 2 inside getThread and back to 1, so the table stays
        // locked until the thread has started.
        Thread& thread = getThread(number);
        thread.setRunner(this);
        thread.start();
    } catch (const Exception& error) {
        throw Start_FailedToStart(ZARVEL_LOGSRC, error);
    }
}

void ThreadRunner::stop(int number) {
    try {
        ThreadLockGuard guard(lock_);
        getThread(number).stop();
    } catch (const Exception& error) {
        throw Stop_FailedToStop(ZARVEL_LOGSRC, error);
    }
}

void ThreadRunner::kill(int number) {
    try {
        ThreadLockGuard guard(lock_);
        // The table stays locked while the thread is given its time to end, up to about 500 ms,
        // and other callers of this runner wait that long.
        getThread(number).kill();
    } catch (const Exception& error) {
        throw Kill_FailedToKill(ZARVEL_LOGSRC, error);
    }
}

} // namespace ZarvelCorelib
