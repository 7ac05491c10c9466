#pragma once
// An advisory lock on one file, kept in a text file beside it (the path followed by
// ".lock"): lock time, expiry time, owner id, and "original" when the lock holds the
// locked file open, else "missing", one per line.

#include "BasicFile.h"
#include "DateTime.h"
#include "TimeSpan.h"

#include <string>

namespace Zarvel {

class LockFile {
public:
    explicit LockFile(const std::string& path);
    virtual ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool isLocked() const { return locked_; }
    bool fileExisted() const { return fileExisted_; }
    bool lock(const TimeSpan& timeout, bool holding);
    bool unlock();

    const std::string& ownId() const { return ownId_; }
    const std::string& lockOwner() const { return lockOwner_; }
    const DateTime& lockTime() const { return lockTime_; }
    const DateTime& expiry() const { return expiry_; }
    bool holding() const { return holding_; }
    std::string lockPath() const { return path_ + ".lock"; }

private:
    void readLockFile();
    static std::string makeOwnerId();

    BasicFile target_;
    BasicFile lockFile_;
    std::string path_;
    DateTime lockTime_{0};
    DateTime expiry_{0};
    std::string lockOwner_;
    std::string ownId_;
    bool locked_ = false;
    bool fileExisted_ = false;
    bool holding_ = false;
};

} // namespace Zarvel
