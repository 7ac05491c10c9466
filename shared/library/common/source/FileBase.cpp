/*
 * Supplies the locking, working copy and cleanup steps that the concrete file classes combine. A
 * write starts with prepareWrite(), which returns the path to open; if opening then fails,
 * failOpen() or cleanupFailedOpen() undoes it. On closing, releaseLock(), markClosed() and
 * publishWorkingCopy() finish the job. lockFile_ and workingCopy_ carry the state between these
 * steps and tell the later ones what there is to release, publish or remove.
 */
#include "FileBase.h"

#include "FileException.h"
#include "FileOps.h"
#include "FileUtils.h"

namespace Zarvel {

TimeSpan FileBase::defaultLockTimeout;

FileBase::FileBase(const std::string& path)
    : path_(path), lockTimeout_(defaultLockTimeout.value() != 0 ? defaultLockTimeout.value() : 30) {}

FileBase::~FileBase() = default;

std::int64_t FileBase::position() {
    return position_;
}

bool FileBase::atEnd() {
    return endFlag_;
}

void FileBase::checkText(const std::string& text) {
    if (!FileUtils::checkControlChars(text, "\t\r\n"))
        ZARVEL_THROW(FileException, FileException::FL_CONTROL_CHARS, path_);
}

std::int64_t FileBase::diskSize() const {
    return FileUtils::size(path_);
}

// Leaves workingCopy_ and lockFile_ as they are, because FileGZ::close() and abort() still need
// the working copy flag after this call.
void FileBase::markClosed() {
    closed_ = true;
    access_ = 0;
    position_ = 0;
}

void FileBase::throwIfClosed() const {
    if (closed_)
        ZARVEL_THROW(FileException, FileException::FL_IS_CLOSED, path_);
}

void FileBase::releaseLock() {
    if (lockFile_ && !lockFile_->unlock())
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_UNLOCK, path_);
}

void FileBase::removeFileMadeByLock() {
    if (lockFile_ && !lockFile_->fileExisted())
        FileUtils::remove(path_, false);
}

void FileBase::removeWorkingCopy() {
    if (!workingCopy_)
        return;
    if (FileUtils::exists(workingCopyPath()))
        FileUtils::remove(workingCopyPath(), true);
    workingCopy_ = false;
}

void FileBase::cleanupFailedOpen() {
    releaseLock();
    // Asks the lock object whether the file existed before it, so this must come before the reset.
    removeFileMadeByLock();
    lockFile_.reset();
    // Only a working copy that this open made is removed: a read never touches a
    // ".tmp" file that belongs to someone else.
    removeWorkingCopy();
}

void FileBase::failOpen(const std::string& working) {
    try {
        cleanupFailedOpen();
    } catch (Exception& e) {
        e.addTrace(__FILE__, __LINE__);
        throw;
    }
    ZARVEL_THROW(FileException, FileException::FL_CANNOT_OPEN, working);
}

std::string FileBase::prepareWrite(int flags, bool alwaysWorkingPath, bool alwaysHold) {
    std::string working = path_;
    if (flags & ACCESS_NOLOCK)
        return working;
    lockFile_.reset(new LockFile(path_));
    // An existing lock stops the write only when unlock() cannot release it; otherwise a lock of
    // our own is taken below.
    if (lockFile_->isLocked() && !lockFile_->unlock()) {
        lockFile_.reset();
        ZARVEL_THROW(FileException, FileException::FL_IS_LOCKED, path_);
    }
    const bool unsafe = (flags & ACCESS_UNSAFE) != 0;
    bool copied = false;
    if (!unsafe) {
        if (FileUtils::exists(path_)) {
            if (!FileUtils::copy(path_, workingCopyPath(), true)) {
                // Writing on without the copy would publish a file without the old
                // content over it.
                FileOps::remove(workingCopyPath());
                lockFile_.reset();
                ZARVEL_THROW(FileException, FileException::FL_CANNOT_COPY, path_);
            }
            copied = true;
        }
        // With alwaysWorkingPath a new file is also written to the ".tmp" path, though there was
        // nothing to copy. Without it, a missing file is opened directly at path_ and there is
        // nothing to publish.
        if (copied || alwaysWorkingPath) {
            working = workingCopyPath();
            workingCopy_ = true;
        }
    }
    if (!lockFile_->lock(lockTimeout_, alwaysHold || !unsafe)) {
        if (copied)
            FileOps::remove(workingCopyPath());
        // Cleared so that a later cleanup does not take the ".tmp" path for a copy of this object.
        workingCopy_ = false;
        lockFile_.reset();
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_LOCK, path_);
    }
    return working;
}

bool FileBase::publishWorkingCopy() {
    if (!workingCopy_)
        return true;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        if (FileUtils::rename(workingCopyPath(), path_, true)) {
            workingCopy_ = false;
            return true;
        }
        // Runs after the tenth failure too, so giving up takes about 20 s. workingCopy_ then stays
        // set and the ".tmp" file is kept.
        waitSeconds(2);
    }
    return false;
}

} // namespace Zarvel
