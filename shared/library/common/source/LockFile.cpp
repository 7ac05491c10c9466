/*
 * Marks a file as in use through a second file at lockPath(), whose four lines hold the lock time,
 * the expiry, the owner id and whether the target is held. The constructor reads a lock that is
 * already there; lock() writes one and keeps it open, and unlock() removes it. In between, locked_
 * is remembered and not read again from the disk.
 */
#include "LockFile.h"

#include "FileOps.h"
#include "FileUtils.h"

#include <mutex>
#include <random>

namespace Zarvel {

LockFile::LockFile(const std::string& path) : path_(path), ownId_(makeOwnerId()) {
    fileExisted_ = FileUtils::exists(path_);
    readLockFile();
}

LockFile::~LockFile() {
    target_.close();
    lockFile_.close();
}

// The construction time and 10 characters with codes 32 to 125. The characters come
// from a generator seeded once per process from the system's random source, so that
// writers that start in the same second get different ids.
std::string LockFile::makeOwnerId() {
    static std::mutex guard;
    static std::mt19937 generator{std::random_device{}()};
    std::string id = DateTime().toString(true, false);
    std::lock_guard<std::mutex> lock(guard);
    // Codes from 32 up include no line break, so the id stays on one line of the lock file.
    std::uniform_int_distribution<int> code(32, 125);
    for (int i = 0; i < 10; ++i)
        id += static_cast<char>(code(generator));
    return id;
}

void LockFile::readLockFile() {
    // Assumed until disproved: a lock file that exists but cannot be opened counts as locked.
    locked_ = true;
    holding_ = false;
    if (!FileUtils::exists(lockPath())) {
        locked_ = false;
        return;
    }
    BasicFile file;
    if (!file.open(lockPath(), BasicFile::MODE_READ))
        return;
    std::string lines[4];
    for (std::string& line : lines) {
        line = file.readLine();
        if (line.empty() && file.lastError() != BasicFile::ERR_NONE)
            break;
    }
    lockTime_.parse(lines[0]);
    expiry_.parse(lines[1]);
    lockOwner_ = lines[2];
    holding_ = lines[3] == "original";
    file.close();
}

bool LockFile::lock(const TimeSpan& timeout, bool holding) {
    DateTime now;
    lockTime_ = now;
    expiry_ = now.plus(timeout);
    if (locked_)
        return false;
    if (!lockFile_.open(lockPath(), BasicFile::MODE_WRITE))
        return false;
    // The order must match the line indexes in readLockFile().
    const std::string lines[] = {lockTime_.toString(true, false), expiry_.toString(true, false), ownId_,
                                 holding ? "original" : "missing"};
    for (const std::string& line : lines) {
        if (!lockFile_.writeLine(line)) {
            lockFile_.close();
            return false;
        }
    }
    // Append mode leaves the target's content intact. If it cannot be opened, the lock file is
    // removed again so that no lock stays behind.
    if (holding && !target_.open(path_, BasicFile::MODE_APPEND)) {
        lockFile_.close();
        FileOps::remove(lockPath());
        return false;
    }
    locked_ = true;
    lockOwner_ = ownId_;
    holding_ = holding;
    return true;
}

bool LockFile::unlock() {
    if (!locked_)
        return true;
    // Another owner's lock may be removed only once its expiry has passed.
    if (lockOwner_ != ownId_) {
        if (DateTime().isBefore(expiry_))
            return false;
        if (!FileOps::remove(lockPath()))
            return false;
    } else {
        if (holding_)
            target_.close();
        lockFile_.close();
        FileOps::remove(lockPath());
    }
    locked_ = false;
    return true;
}

} // namespace Zarvel
