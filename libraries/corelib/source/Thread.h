#pragma once
// One operating-system thread with a state machine and a cooperative stop. The procedure
// receives the Thread object, loops calling shouldStop (and update as a heartbeat) until
// that answers true, and ends. There is no forced termination: kill asks the thread to stop
// and waits a bounded time; nothing that a running procedure still uses is freed.

#include "Exception.h"
#include "Logger.h"
#include "Throws.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ZarvelCorelib {

class ThreadRunner;

class Thread : public virtual Throws {
public:
    ZARVEL_ERROR_CLASS(Thread_Undefined);
    ZARVEL_ERROR_CLASS(Start_AlreadyStarted);
    ZARVEL_ERROR_CLASS(Start_FailedToStart);
    ZARVEL_ERROR_CLASS(Resume_NotSuspended);
    ZARVEL_ERROR_CLASS(Resume_FailedToResume);
    ZARVEL_ERROR_CLASS(Stop_NotStarted);
    ZARVEL_ERROR_CLASS(Stop_FailedToResume);
    ZARVEL_ERROR_CLASS(Kill_NotStarted);
    ZARVEL_ERROR_CLASS(Kill_FailedToKill);
    ZARVEL_ERROR_CLASS(Kill_FailedToResume);
    ZARVEL_ERROR_CLASS(Update_NotRunning);
    ZARVEL_ERROR_CLASS(MakeUndefined_KillError);

    enum State {
        Undefined = 0,
        Defined = 1,
        Running = 2,
        Suspended = 3,
        StopSignalled = 4,
        Killed = 6,
        Finished = 7,
    };

    // Base of the objects a thread owns for its procedure.
    class Parameter {
    public:
        virtual ~Parameter();
    };
    using Parameters = std::vector<std::unique_ptr<Parameter>>;
    using Procedure = void (*)(Thread& thread);

    // How long kill waits for the procedure to end after asking it to stop.
    static constexpr int killWaitMilliseconds = 500;

    // State 1 with a procedure, else 0; not started; the parameters are taken over.
    Thread(const std::string& name, Procedure procedure, Parameters parameters);
    // Stops the thread (killing it when it does not end in time) and waits until the
    // procedure has returned before the parameters go.
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Thread_Undefined in state 0.
    void checkDefined() const;
    void start();
    void resume();
    void stop();
    void kill();
    // The procedure's heartbeat: the last-update time; Update_NotRunning unless running.
    void update();
    // Running threads are killed first (kill) or left to end as undefined (no kill);
    // others become undefined at once.
    void makeUndefined(bool kill);
    // Called by the procedure in its loop: paces it (2 ms) and answers whether a stop was
    // asked for.
    bool shouldStop();
    // State 2, 3 or 4.
    bool isRunning() const;

    const std::string& getName() const { return name_; }
    int getState() const { return state_.load(); }
    // The operating system's id of the running thread; 0 when none.
    std::uint32_t getThreadId() const { return threadId_.load(); }
    std::uint64_t getStartTime() const { return startTime_.load(); }
    std::uint64_t getLastUpdate() const { return lastUpdate_.load(); }
    bool isFinished() const { return finished_.load(); }
    ThreadRunner* getRunner() const { return runner_.load(); }
    void setRunner(ThreadRunner* runner) { runner_.store(runner); }
    const Parameters& getParameters() const { return parameters_; }

private:
    static void body(Thread* thread);
    // Waits for an ended procedure's thread so that it can be started again.
    void joinEnded();
    void markStopSignalled();

    // Every state field is written by the controlling thread and by the thread itself.
    std::atomic<bool> active_;
    std::atomic<std::uint32_t> threadId_;
    std::string name_;
    Logger logger_;
    std::thread handle_;
    Procedure procedure_;
    std::atomic<ThreadRunner*> runner_;
    Parameters parameters_;
    std::atomic<int> state_;
    std::atomic<std::uint64_t> startTime_;
    std::atomic<std::uint64_t> lastUpdate_;
    std::atomic<int> suspendCounter_;
    std::atomic<bool> finished_;
    std::atomic<bool> undefineWhenFinished_;
};

} // namespace ZarvelCorelib
