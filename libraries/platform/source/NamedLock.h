#pragma once
// A lock named across processes: the stand-in for a named mutex.
//
// The lock is flock() on a file named after the lock in the lock directory
// (ZARVEL_LOCK_DIR when set, also when it cannot be made; else /run/lock/zarvel, else the
// temporary directory, which the lock says: see fallbackNote). The file is
// opened without following a symbolic link and is never removed, so that every process
// that asks for the same name meets the same file. The operating system drops the lock
// when the holding process ends, however it ends.

#include <string>

namespace ZarvelPlatform {

class NamedLock {
public:
    enum class Result {
        Acquired,      // this object holds the lock now (or held it already)
        AlreadyExists, // another holder has it
        Failed,        // the lock file could not be opened or locked
    };

    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock without waiting. Failed: failureReason says why (the system's reason
    // of a failed step is also recorded, FileError.h).
    Result acquire();
    // Gives the lock back; true also when it was not held.
    bool release();
    bool isHeld() const { return fd_ >= 0; }
    // Why the last acquire failed; empty after one that did not fail.
    const std::string& failureReason() const { return failureReason_; }
    // After acquire: when /run/lock/zarvel could not be used and the lock file is in the
    // temporary directory instead, a text that names both directories and the reason, for
    // the program to say (a run of another user may use the other directory, and the two
    // would not keep each other out); empty otherwise.
    const std::string& fallbackNote() const { return fallbackNote_; }

    const std::string& name() const { return name_; }
    // The lock file that stands for `name`; the second form also gives the fallback note
    // ("" when there is none).
    std::string filePath() const;
    std::string filePath(std::string& fallback) const;

    // The directory that holds the lock files (created when missing, where possible).
    // `fallback`, when given, gets the fallback note when it is the temporary directory.
    static std::string lockDirectory(std::string* fallback = nullptr);
    // The lock name turned into a file name: letters, digits, '_' and '-' stay, every
    // other byte becomes '%' and two hex digits, so no name can leave the directory.
    static std::string fileNameFor(const std::string& name);

private:
    std::string name_;
    int fd_ = -1;
    std::string failureReason_;
    std::string fallbackNote_;
};

} // namespace ZarvelPlatform
