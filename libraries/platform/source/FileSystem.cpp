/*
 * Wraps the Linux file calls in functions that take a path or a FileHandle, which here is the
 * descriptor number itself. The opens for reading and writing check through the new descriptor
 * that they got a regular file before handing it out. Status comes from statx or from stat, and
 * both are brought into the same FileStatus form. Opening for writing, writing, cutting, syncing,
 * renaming and removing are counted through passFileStep, where renameWithoutReplacingAt relies on
 * its caller to have done so. A failed system call is recorded with setLastFileError, and the
 * order of recording and cleaning up keeps the first reason.
 */
#include "FileSystem.h"

#include "FileError.h"
#include "FileSteps.h"
#include "RenameAt.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace ZarvelPlatform {
namespace {

int descriptorOf(FileHandle file) {
    return static_cast<int>(file);
}

FileKind kindOfMode(unsigned mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

// stat has no birth time, so only the flag is cleared and birthSeconds and birthNanoseconds keep
// what they held; read them only when birthTimeKnown is set.
void fillFromStat(const struct stat& info, FileStatus& status) {
    status.kind = kindOfMode(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.writeTimeKnown = true;
    status.writeSeconds = info.st_mtim.tv_sec;
    status.writeNanoseconds = info.st_mtim.tv_nsec;
    status.birthTimeKnown = false;
    status.accessSeconds = info.st_atim.tv_sec;
    status.changeSeconds = info.st_ctim.tv_sec;
    status.blockSize = static_cast<long>(info.st_blksize);
    // The mask keeps the nine permission bits plus set-user-ID, set-group-ID and sticky, and drops
    // the file type: 0100644 becomes 0644.
    status.permissionBits = info.st_mode & 07777;
    // As statx gives it, so that both kinds of status compare.
    status.device = (static_cast<std::uint64_t>(major(info.st_dev)) << 32) | minor(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
}

// One statx call for the path relative to a descriptor (or the descriptor itself with an
// empty path); where statx is not served, fstatat without the birth time.
bool statusAt(int directory, const char* path, int flags, FileStatus& status) {
    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx info;
    if (statx(directory, path, flags, wanted, &info) == 0) {
        // A file system need not deliver every field that was asked for; stx_mask tells which ones
        // are valid. Without a type the entry counts as Other, so openForReading refuses it.
        status.kind = (info.stx_mask & STATX_TYPE) != 0 ? kindOfMode(info.stx_mode) : FileKind::Other;
        status.size = (info.stx_mask & STATX_SIZE) != 0 ? info.stx_size : 0;
        status.writeTimeKnown = (info.stx_mask & STATX_MTIME) != 0;
        status.writeSeconds = info.stx_mtime.tv_sec;
        status.writeNanoseconds = info.stx_mtime.tv_nsec;
        status.birthTimeKnown = (info.stx_mask & STATX_BTIME) != 0;
        status.birthSeconds = info.stx_btime.tv_sec;
        status.birthNanoseconds = info.stx_btime.tv_nsec;
        status.accessSeconds = info.stx_atime.tv_sec;
        status.changeSeconds = info.stx_ctime.tv_sec;
        status.blockSize = static_cast<long>(info.stx_blksize);
        status.permissionBits = info.stx_mode & 07777;
        status.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
        status.inode = info.stx_ino;
        return true;
    }
    // Only a missing statx call leads to the fallback. Any other error, such as ENOENT, is the
    // answer for this path and would come back from fstatat too.
    if (errno != ENOSYS) {
        setLastFileError();
        status.kind = FileKind::Missing;
        return false;
    }
    struct stat plain;
    if (fstatat(directory, path, &plain, flags) != 0) {
        setLastFileError();
        status.kind = FileKind::Missing;
        return false;
    }
    fillFromStat(plain, status);
    return true;
}

// Closes a descriptor that is given up on, keeping the error that made it so.
void abandon(int descriptor) {
    // close may change errno, and the caller may still want the error of the step that failed
    // before it.
    const int error = errno;
    ::close(descriptor);
    errno = error;
}

} // namespace

FileHandle openForReading(const std::string& path, FileStatus* status) {
    // Opened without waiting, so that a pipe or device is refused before it can block.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        setLastFileError();
        return invalidFile;
    }
    FileStatus own;
    // The status is needed for the check below in any case, so it goes straight into the caller's
    // object when there is one and into a local one otherwise.
    FileStatus& info = status != nullptr ? *status : own;
    // With an empty path and AT_EMPTY_PATH the descriptor itself is examined, so the answer is
    // about the opened file even if its name now belongs to another.
    if (!statusAt(descriptor, "", AT_EMPTY_PATH, info)) {
        abandon(descriptor);
        return invalidFile;
    }
    if (info.kind != FileKind::Regular) {
        ::close(descriptor);
        setLastFileError(info.kind == FileKind::Directory ? EISDIR : EINVAL);
        return invalidFile;
    }
    // A regular file is read the same with or without O_NONBLOCK: the flag stays.
    return descriptor;
}

namespace {

// An open for writing, with `access` O_WRONLY or O_RDWR.
FileHandle openWritable(const std::string& path, WriteMode mode, FileStatus* status, int access) {
    if (!passFileStep())
        return invalidFile;
    int flags = access | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case WriteMode::CreateNew:
        // O_EXCL makes the open fail with EEXIST when anything is at the name, a dangling link
        // included.
        flags |= O_CREAT | O_EXCL;
        break;
    case WriteMode::Truncate:
        // Emptied only once known to be regular.
        flags |= O_CREAT;
        break;
    case WriteMode::Append:
        // With O_APPEND the system moves to the end of the file before every write, whatever the
        // current position is.
        flags |= O_CREAT | O_APPEND;
        break;
    // Without O_CREAT the file has to exist already; its content stays.
    case WriteMode::Update:
        break;
    }
    // The mode counts only when the file is created, and the process's umask takes bits away: with
    // umask 022 the file gets 0644.
    const int descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0) {
        setLastFileError();
        return invalidFile;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        setLastFileError();
        abandon(descriptor);
        return invalidFile;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        setLastFileError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        return invalidFile;
    }
    const int current = fcntl(descriptor, F_GETFL);
    // O_NONBLOCK was only there to keep the open from waiting, so it is taken off again. A new or
    // already empty file skips the ftruncate.
    if (current == -1 || fcntl(descriptor, F_SETFL, current & ~O_NONBLOCK) != 0 ||
        (mode == WriteMode::Truncate && info.st_size != 0 && ftruncate(descriptor, 0) != 0)) {
        setLastFileError();
        abandon(descriptor);
        return invalidFile;
    }
    if (status != nullptr) {
        fillFromStat(info, *status);
        // info was read before the file was emptied: a file of 500 bytes would otherwise still be
        // reported with 500.
        if (mode == WriteMode::Truncate)
            status->size = 0;
    }
    return descriptor;
}

} // namespace

FileHandle openForWriting(const std::string& path, WriteMode mode, FileStatus* status) {
    return openWritable(path, mode, status, O_WRONLY);
}

FileHandle openForReadingAndWriting(const std::string& path, WriteMode mode, FileStatus* status) {
    return openWritable(path, mode, status, O_RDWR);
}

// On success the stream owns the descriptor and fclose closes it. On nullptr the descriptor is
// still open and the caller has to close it.
std::FILE* streamOver(FileHandle file, const char* mode) {
    const int descriptor = descriptorOf(file);
    // A stream waits for its data like any other reader.
    const int flags = fcntl(descriptor, F_GETFL);
    // Handles from openForReading still carry O_NONBLOCK. The second fcntl runs only when the flag
    // is set.
    if (flags == -1 || ((flags & O_NONBLOCK) != 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        setLastFileError();
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, mode);
    if (stream == nullptr)
        setLastFileError();
    return stream;
}

FileHandle handleOf(std::FILE* stream) {
    // A stream without a descriptor, such as one over memory, gives -1 from fileno and is answered
    // like a null stream.
    const int descriptor = stream != nullptr ? fileno(stream) : -1;
    return descriptor < 0 ? invalidFile : descriptor;
}

bool streamIsWriting(std::FILE* stream) {
    return __fwriting(stream) != 0;
}

bool streamIsReading(std::FILE* stream) {
    return __freading(stream) != 0;
}

void markStreamFailed(std::FILE* stream) {
    // Sets glibc's own error flag in the stream, so that ferror reports a failure that stdio did
    // not see itself. clearerr takes it off again.
    stream->_flags |= _IO_ERR_SEEN;
}

// On Linux the descriptor is released even when close reports an error, so the call must not be
// repeated: the number may already belong to another file.
bool closeFile(FileHandle file) {
    if (::close(descriptorOf(file)) == 0)
        return true;
    setLastFileError();
    return false;
}

// Returns what a single read delivers, which may be less than size; 0 is the end of the file and
// -1 an error. Only an interrupted read is repeated.
std::int64_t readFile(FileHandle file, char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptorOf(file), data, size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            setLastFileError();
            return -1;
        }
    }
}

// pread takes its own offset and leaves the file position alone, so it does not disturb readFile
// or seekFile on the same handle.
std::int64_t readFileAt(FileHandle file, char* data, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(descriptorOf(file), data, size, static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            setLastFileError();
            return -1;
        }
    }
}

// Goes on after partial writes: of 10 bytes the first write may take 4 and the next the other 6. A
// result below size means that a step failed, and the bytes counted so far are in the file. Every
// turn of the loop is a file step of its own, a repeat after EINTR included; size 0 takes none.
std::size_t writeFile(FileHandle file, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        if (!passFileStep())
            break;
        const ssize_t count = ::write(descriptorOf(file), data + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A write that takes nothing without an error is a full device to the caller.
            setLastFileError(count == 0 ? ENOSPC : 0);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    return written;
}

std::int64_t seekFile(FileHandle file, std::int64_t offset, SeekFrom from) {
    const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    // The offset is signed and may count backwards: -4 from the end of a 10-byte file gives
    // position 6. A position before the start is refused.
    const off_t position = ::lseek(descriptorOf(file), static_cast<off_t>(offset), whence);
    if (position < 0) {
        setLastFileError();
        return -1;
    }
    return static_cast<std::int64_t>(position);
}

bool fileStatus(FileHandle file, FileStatus& status) {
    struct stat info;
    if (fstat(descriptorOf(file), &info) != 0) {
        setLastFileError();
        return false;
    }
    fillFromStat(info, status);
    return true;
}

std::int64_t fileSize(FileHandle file) {
    struct stat info;
    if (fstat(descriptorOf(file), &info) != 0) {
        setLastFileError();
        return -1;
    }
    return static_cast<std::int64_t>(info.st_size);
}

// A failing ioctl is answered with false and records no error, so false also covers file systems
// that do not keep such flags.
bool isLockedAgainstChange(FileHandle file) {
    int flags = 0;
    // File systems without these flags have none set.
    return ::ioctl(descriptorOf(file), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

bool truncateOpenFile(FileHandle file, std::uint64_t length) {
    if (!passFileStep())
        return false;
    // A length beyond the end makes the file longer, and the added part reads as zeros. The file
    // position does not move.
    if (ftruncate(descriptorOf(file), static_cast<off_t>(length)) == 0)
        return true;
    setLastFileError();
    return false;
}

bool syncOpenFile(FileHandle file) {
    if (!passFileStep())
        return false;
    if (fsync(descriptorOf(file)) == 0)
        return true;
    setLastFileError();
    return false;
}

bool pathStatus(const std::string& path, FileStatus& status) {
    // A link is described itself. For a link whose target is gone this gives Link, while
    // targetStatus gives Missing.
    return statusAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, status);
}

bool targetStatus(const std::string& path, FileStatus& status) {
    return statusAt(AT_FDCWD, path.c_str(), 0, status);
}

FileKind pathKind(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        setLastFileError();
        // Stands for every lstat failure, not only an absent entry; lastFileError tells a refused
        // search permission from ENOENT.
        return FileKind::Missing;
    }
    return kindOfMode(info.st_mode);
}

std::string pathKindText(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        setLastFileError();
        return std::string();
    }
    if (S_ISREG(info.st_mode))
        return "a regular file";
    if (S_ISDIR(info.st_mode))
        return "a directory";
    if (S_ISLNK(info.st_mode))
        return "a symbolic link";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    // After the kinds above only character and block devices are left.
    return "a device";
}

RenameResult renamePath(const std::string& from, const std::string& to, bool replace) {
    if (!passFileStep())
        return RenameResult::Failed;
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) == 0)
            return RenameResult::Done;
        setLastFileError();
        // setLastFileError only copies errno, so it can still be tested here. A move between file
        // systems gets a result of its own because rename cannot do it at all.
        return errno == EXDEV ? RenameResult::OtherFileSystem : RenameResult::Failed;
    }
    return renameWithoutReplacingAt(workingDirectory, from.c_str(), workingDirectory, to.c_str());
}

// In place of a directory descriptor AT_FDCWD makes the at-calls resolve relative names from the
// current directory.
const int workingDirectory = AT_FDCWD;

// Does not call passFileStep, so a caller has to do that first, as renamePath and
// DirectoryAnchor::renameNoReplace do.
RenameResult renameWithoutReplacingAt(int fromDirectory, const char* from, int toDirectory, const char* to) {
    if (renameat2(fromDirectory, from, toDirectory, to, RENAME_NOREPLACE) == 0)
        return RenameResult::Done;
    setLastFileError();
    if (errno == EXDEV)
        return RenameResult::OtherFileSystem;
    // These three errors can mean that the kernel or file system lacks the flag. Everything else,
    // EEXIST for a taken target above all, is final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return RenameResult::Failed;
    // No no-replace rename on this file system: a hard link (which never replaces) and the
    // removal of the old name do the same.
    if (::linkat(fromDirectory, from, toDirectory, to, 0) != 0) {
        setLastFileError();
        // EPERM is what linkat gives on file systems without hard links, so it is put with the
        // cases in which this kind of move is not possible.
        return errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP ? RenameResult::OtherFileSystem
                                                                       : RenameResult::Failed;
    }
    if (::unlinkat(fromDirectory, from, 0) != 0) {
        // Recorded before the new name is taken away again, since that call may change errno.
        // Taking it away leaves the file under its old name only.
        setLastFileError();
        ::unlinkat(toDirectory, to, 0);
        return RenameResult::Failed;
    }
    return RenameResult::Done;
}

bool removeFile(const std::string& path) {
    if (!passFileStep())
        return false;
    if (::unlink(path.c_str()) == 0)
        return true;
    setLastFileError();
    return false;
}

bool removeDirectory(const std::string& path) {
    if (!passFileStep())
        return false;
    // rmdir takes only an empty directory, so content is never removed along with it.
    if (::rmdir(path.c_str()) == 0)
        return true;
    setLastFileError();
    return false;
}

bool truncatePath(const std::string& path, std::uint64_t length) {
    if (!passFileStep())
        return false;
    // The file itself: a link at its name is refused, never followed.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        setLastFileError();
        return false;
    }
    struct stat info;
    bool truncated = false;
    // The first check that fails records its reason and skips the rest, so the cut is made only on
    // a regular file and all paths meet at the close below.
    if (fstat(descriptor, &info) != 0)
        setLastFileError();
    else if (!S_ISREG(info.st_mode))
        setLastFileError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    else if (ftruncate(descriptor, static_cast<off_t>(length)) != 0)
        setLastFileError();
    else
        truncated = true;
    if (::close(descriptor) != 0) {
        // A close error is recorded only when all went well before; otherwise it would hide the
        // earlier reason.
        if (truncated)
            setLastFileError();
        return false;
    }
    return truncated;
}

bool makeDirectory(const std::string& path) {
    // A directory that already exists is a failure too, with EEXIST as the reason. The umask takes
    // bits from 0777.
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    setLastFileError();
    return false;
}

bool setPermissionBits(const std::string& path, unsigned bits) {
    // chmod follows a link and changes its target. Type bits from a full mode are masked off.
    if (::chmod(path.c_str(), static_cast<mode_t>(bits & 07777)) == 0)
        return true;
    setLastFileError();
    return false;
}

unsigned withOwnerRead(unsigned bits, bool directory) {
    // A directory also needs the search bit before its entries can be reached: 0200 becomes 0700
    // for a directory and 0600 for a file.
    return bits | S_IRUSR | (directory ? S_IXUSR : 0);
}

unsigned withWrite(unsigned bits, bool writable) {
    // Giving write access adds it for the owner alone, while taking it away clears it for all:
    // 0444 becomes 0644, and 0666 becomes 0444.
    return writable ? bits | S_IWUSR : bits & ~static_cast<unsigned>(S_IWUSR | S_IWGRP | S_IWOTH);
}

bool mayRead(const std::string& path) {
    // access judges by the real user and group, not the effective ones, which matters in a process
    // where the two differ.
    if (::access(path.c_str(), R_OK) == 0)
        return true;
    setLastFileError();
    return false;
}

FileHandle createUniqueFile(std::string& pattern) {
    if (!passFileStep())
        return invalidFile;
    // The pattern has to end in XXXXXX, or mkostemp fails with EINVAL. The six characters are
    // replaced in place, so afterwards the string holds the name of the created file.
    const int descriptor = mkostemp(&pattern[0], O_CLOEXEC);
    if (descriptor < 0) {
        setLastFileError();
        return invalidFile;
    }
    return descriptor;
}

// Calls back while the directory is still open, in the order the system delivers the entries,
// which is not sorted. The name points into readdir's entry, so a callback that wants to keep it
// must copy it.
bool listDirectory(const std::string& path,
                   const std::function<void(const char* name, FileKind kind)>& each) {
    DIR* stream = ::opendir(path.c_str());
    if (stream == nullptr) {
        setLastFileError();
        return false;
    }
    const int directory = dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        // Skips exactly "." and ".."; names such as ".a" or "..." are passed on.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FileKind kind;
        switch (entry->d_type) {
        case DT_REG:
            kind = FileKind::Regular;
            break;
        case DT_DIR:
            kind = FileKind::Directory;
            break;
        case DT_LNK:
            kind = FileKind::Link;
            break;
        case DT_UNKNOWN: {
            // Some file systems leave the kind to a status call.
            struct stat info;
            // An entry whose kind cannot be found, for instance because it was removed meanwhile,
            // is left out. The continue goes on with the outer loop, not the switch.
            if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            kind = kindOfMode(info.st_mode);
            break;
        }
        default:
            kind = FileKind::Other;
        }
        each(name, kind);
    }
    ::closedir(stream);
    return true;
}

bool listRegularFiles(const std::string& path, const std::function<void(const char* name)>& each) {
    // Links are left out as well, even those that lead to a regular file, because the listing
    // gives the kind of the entry itself.
    return listDirectory(path, [&](const char* name, FileKind kind) {
        if (kind == FileKind::Regular)
            each(name);
    });
}

std::string currentDirectory() {
    std::vector<char> buffer(256);
    // ERANGE means that the path did not fit, so the buffer doubles from 256 to 512, 1024 and so
    // on until it does. Any other error ends with an empty string.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            setLastFileError();
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

} // namespace ZarvelPlatform
