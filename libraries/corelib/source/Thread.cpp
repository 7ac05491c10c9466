/*
 * Runs a plain function on an operating-system thread and tracks it by a state number that both
 * the controlling side and the thread itself change. start launches body, which calls the
 * procedure and then records its end; stop and kill only ask, by setting StopSignalled, and the
 * procedure learns of it through shouldStop. state_ tells what was asked for, while finished_
 * tells that the procedure has returned. A thread that ended by itself still has to be joined,
 * which start, kill or the destructor does.
 */
#include "Thread.h"

#include "DateTime.h"
#include "ProcessIds.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <system_error>

namespace ZarvelCorelib {
namespace {

std::uint64_t nowMilliseconds() {
    return DateTime::now().getMilliseconds();
}

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// States 2, 3 and 4 count as active, 0, 1, 6 and 7 do not. A thread told to stop stays active
// until its end is recorded.
bool isActiveState(int state) {
    return state == Thread::Running || state == Thread::Suspended || state == Thread::StopSignalled;
}

// Resumes a suspended thread until it works again; a failure comes wrapped in WrapError.
template <class WrapError> void resumeWhileSuspended(Thread& thread) {
    try {
        // Each resume takes one off the suspend counter, so nested suspends need several passes:
        // from 2, the first leaves 1 and the state Suspended, the second reaches 0 and sets
        // Running.
        while (thread.getState() == Thread::Suspended)
            thread.resume();
    } catch (const Exception& error) {
        throw WrapError(ZARVEL_LOGSRC, error);
    }
}

} // namespace

Thread::Parameter::~Parameter() = default;

// A null procedure leaves the state at Undefined, so that start, stop and the others that call
// checkDefined throw Thread_Undefined.
Thread::Thread(const std::string& name, Procedure procedure, Parameters parameters)
    : active_(true), threadId_(0), name_(name), procedure_(procedure), runner_(nullptr),
      parameters_(std::move(parameters)), state_(procedure != nullptr ? Defined : Undefined), startTime_(0),
      lastUpdate_(0), suspendCounter_(0), finished_(false), undefineWhenFinished_(false) {
    logger_.setModule("Thread");
}

Thread::~Thread() {
    if (active_.load() && isActiveState(state_.load())) {
        try {
            if (state_.load() == StopSignalled) {
                kill();
            } else {
                stop();
                // Up to 50 polls of 10 ms give the procedure about 500 ms to end by itself; kill
                // then waits as long again. A thread found already in StopSignalled skips this
                // first wait.
                for (int poll = 0; poll < 50 && isRunning(); ++poll)
                    sleepMilliseconds(10);
                if (isActiveState(state_.load()))
                    kill();
            }
        } catch (const Exception&) {
            // A destructor throws nothing.
        }
    }
    // The procedure may still be running when it ignored the stop: its thread object and
    // parameters stay until it has returned.
    if (handle_.joinable())
        handle_.join();
}

void Thread::checkDefined() const {
    if (state_.load() == Undefined)
        ZARVEL_THROW(Thread_Undefined, "@thread.undefined{Thread is not defined};");
}

void Thread::body(Thread* thread) {
    try {
        thread->procedure_(*thread);
    } catch (...) {
        // An error escaping a thread would end the process; the thread just ends.
    }
    // finished_ goes first and the end state second, so a reader that sees finished_ may still
    // find the old state. kill therefore joins before it writes its own end state.
    thread->finished_.store(true);
    thread->state_.store(thread->undefineWhenFinished_.load() ? Undefined : Finished);
}

void Thread::joinEnded() {
    // Joining its own thread would deadlock, hence the id check.
    if (handle_.joinable() && handle_.get_id() != std::this_thread::get_id())
        handle_.join();
}

void Thread::start() {
    logger_.trace("Thread::start: Going to start %", ParamStream::of(name_));
    checkDefined();
    const int previous = state_.load();
    if (isActiveState(previous))
        ZARVEL_THROW(Start_AlreadyStarted,
                     "@thread.start.already-started{Trying to start thread \"%\" that is already started};",
                     name_);
    // Assigning a new std::thread to a handle that is still joinable ends the process, so the
    // thread of an earlier run is joined first.
    joinEnded();
    finished_.store(false);
    // Running before the thread exists, so that a procedure that ends at once leaves
    // state 7 and not a later 2.
    state_.store(Running);
    const std::uint64_t now = nowMilliseconds();
    startTime_.store(now);
    lastUpdate_.store(now);
    std::promise<std::uint32_t> started;
    std::future<std::uint32_t> startedId = started.get_future();
    try {
        handle_ = std::thread([this, &started] {
            started.set_value(ZarvelPlatform::currentThreadId());
            body(this);
        });
    } catch (const std::system_error& error) {
        // No thread came into being, so the state goes back to what it was, such as Defined or
        // Finished, and start can be tried again.
        state_.store(previous);
        ZARVEL_THROW(Start_FailedToStart,
                     "@thread.start.failed-to-start{Failed to start thread \"%\" (error=%)};", name_,
                     error.code().value());
    }
    // Waits until the new thread has reported its id. The promise is a local that the lambda holds
    // by reference, so start must not return before this.
    threadId_.store(startedId.get());
    logger_.trace("Thread::start: Started %", ParamStream::of(name_));
}

void Thread::resume() {
    logger_.trace("Thread::resume: Going to resume %", ParamStream::of(name_));
    checkDefined();
    if (state_.load() != Suspended)
        ZARVEL_THROW(Resume_NotSuspended,
                     "@thread.resume.not-suspended{Trying to resume \"%\", but the thread is not suspended};",
                     name_);
    const int counter = suspendCounter_.fetch_sub(1) - 1;
    if (counter <= 0) {
        // Puts a counter that fell below zero back to 0: a resume with the counter at 0 gives -1
        // and still wakes the thread.
        suspendCounter_.store(0);
        // No operation suspends the operating-system thread, so none resumes it: the
        // state alone says whether it works.
        int suspended = Suspended;
        // Changes the state only if it is still Suspended, so a stop request or an end that came
        // in meanwhile is not overwritten.
        state_.compare_exchange_strong(suspended, Running);
        logger_.trace("Thread::resume: Thread \"%\" has been resumed", ParamStream::of(name_));
    } else {
        logger_.trace(
            "Thread::resume: Suspend counter reduced to % - cannot do actual resume until it is zero",
            ParamStream::of(counter));
    }
}

void Thread::markStopSignalled() {
    // Only a thread that is still running is marked: one that ended meanwhile keeps its
    // end state.
    int state = state_.load();
    // A failed exchange loads the current state into the local, and the loop tests that again: if
    // Running has become Finished, it ends without writing.
    while (isActiveState(state) && !state_.compare_exchange_weak(state, StopSignalled)) {
    }
}

void Thread::stop() {
    logger_.trace("Thread::stop: Going to signal thread % to stop", ParamStream::of(name_));
    checkDefined();
    if (!isActiveState(state_.load()))
        ZARVEL_THROW(Stop_NotStarted,
                     "@thread.stop.not-started{Trying to stop \"%\", but the thread has not been started};",
                     name_);
    // Comes before the stop mark, because resume accepts only the state Suspended.
    resumeWhileSuspended<Stop_FailedToResume>(*this);
    markStopSignalled();
    logger_.trace("Thread::stop: Thread \"%\" has been signalled to stop", ParamStream::of(name_));
}

void Thread::kill() {
    logger_.trace("Thread::kill: Going to kill thread %", ParamStream::of(name_));
    checkDefined();
    if (!isActiveState(state_.load()))
        ZARVEL_THROW(Kill_NotStarted,
                     "@thread.kill.not-started{Trying to kill \"%\", but the thread has not been started};",
                     name_);
    resumeWhileSuspended<Kill_FailedToResume>(*this);
    markStopSignalled();
    const bool ownThread = handle_.joinable() && handle_.get_id() == std::this_thread::get_id();
    // Waits at most 50 steps of 10 ms. A procedure that kills its own thread does not wait at all,
    // since it cannot return while it is in here; it gets EDEADLK below.
    for (int waited = 0; !finished_.load() && !ownThread && waited < killWaitMilliseconds; waited += 10)
        sleepMilliseconds(10);
    // On a timeout the state stays StopSignalled, so the procedure can still end later and kill
    // may be called again.
    if (!finished_.load() || ownThread)
        ZARVEL_THROW(Kill_FailedToKill, "@thread.kill.failed-to-kill{Failed to kill thread \"%\" (error=%)};",
                     name_, ownThread ? EDEADLK : ETIMEDOUT);
    if (handle_.joinable())
        handle_.join();
    threadId_.store(0);
    state_.store(undefineWhenFinished_.load() ? Undefined : Killed);
    logger_.trace("Thread::kill: Thread \"%\"has been killed", ParamStream::of(name_));
}

void Thread::update() {
    checkDefined();
    // A stop request also ends the heartbeat: in StopSignalled this throws, and if the procedure
    // lets the error through, body catches it and the thread ends.
    if (state_.load() != Running)
        ZARVEL_THROW(Update_NotRunning,
                     "@thread.update.not-running{Trying to update \"%\", but the thread is not running};",
                     name_);
    lastUpdate_.store(nowMilliseconds());
}

void Thread::makeUndefined(bool kill) {
    checkDefined();
    if (isActiveState(state_.load())) {
        if (kill) {
            try {
                // The parameter hides the method of the same name, hence this->.
                this->kill();
            } catch (const Exception& error) {
                throw MakeUndefined_KillError(ZARVEL_LOGSRC, error);
            }
            state_.store(Undefined);
        } else {
            // body reads this flag when the procedure returns and then stores Undefined in place
            // of Finished.
            undefineWhenFinished_.store(true);
        }
    } else {
        state_.store(Undefined);
    }
}

bool Thread::shouldStop() {
    // Sleeping before the check lets a request made during the pause be seen in the same call. The
    // state is not reset, so later calls answer true as well.
    sleepMilliseconds(2);
    // Windows threads could also be told to stop by a close message in their message
    // queue; threads here have no such queue, so the stop request is the state alone.
    if (state_.load() != StopSignalled)
        return false;
    logger_.trace("Thread::shouldStop: Got stop signal");
    return true;
}

bool Thread::isRunning() const {
    return isActiveState(state_.load());
}

} // namespace ZarvelCorelib
