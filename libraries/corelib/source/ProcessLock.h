#pragma once
// Machine-wide single-instance lock: a named lock that a second process asking for the
// same name cannot take. Once taken it is held until the process ends (or the object
// goes); locking again in the same process succeeds and counts.

#include <cstdint>
#include <memory>
#include <string>

namespace ZarvelPlatform {
class NamedLock;
}

namespace ZarvelCorelib {

class ProcessLock {
public:
    enum CreateResult { Created = 0, AlreadyExists = 1, CreateFailed = 2 };

    explicit ProcessLock(const std::string& name);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Turns the name into the machine-wide lock name ('/', ':' and '\' become '_', and
    // "Global\" goes in front) once; false for an empty name.
    bool prepareName();
    // One try to take the lock for the process `processId`.
    int tryCreate(std::uint32_t processId);
    // Up to timeout / 10 + 1 attempts, 10 ms apart; true once the lock is this process's.
    bool lock(int timeoutMilliseconds);
    // After a lock that failed: true when the lock could not be made at all (its file
    // cannot be made or locked), false when another holder has it.
    bool couldNotBeMade() const { return !failure_.empty(); }
    // Where and why the lock could not be made: the lock file and the reason.
    const std::string& failure() const { return failure_; }
    // After the last attempt: when the lock file went to the temporary directory because
    // the system's lock directory cannot be used, a text naming both and the reason, for
    // the program to say; empty otherwise.
    const std::string& fallback() const { return fallback_; }

    const std::string& getName() const { return name_; }
    bool isPrepared() const { return prepared_; }
    std::uint32_t getOwner() const { return owner_; }
    int getCount() const { return count_; }

private:
    std::string name_;
    bool prepared_;
    std::uint32_t owner_;
    int count_;
    std::unique_ptr<ZarvelPlatform::NamedLock> handle_;
    // Of the last attempt that could not make the lock; empty when it was held elsewhere.
    std::string failure_;
    std::string fallback_;
};

} // namespace ZarvelCorelib
