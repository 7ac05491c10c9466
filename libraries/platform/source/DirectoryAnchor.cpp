/*
 * Works on the entries of one directory through a descriptor that the constructor opens and the
 * destructor closes, so renaming the directory meanwhile does not redirect later calls. Entries
 * are reached with at-calls relative to that descriptor. Reading, truncating and syncing an entry
 * go through openRegular, which hands out a descriptor only for a regular file and leaves closing
 * it to its caller. Methods that change or sync something ask passFileStep before they act. After
 * construction the only member that still changes is sticky_, filled in by the first removal
 * check.
 */
#include "DirectoryAnchor.h"

#include "FileError.h"
#include "FileSteps.h"
#include "FileSystem.h"
#include "RenameAt.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ZarvelPlatform {
namespace {

// FIFOs, sockets and devices all end up as Other. The mode has to come from a call that does not
// follow links, or Link could not be answered.
DirectoryAnchor::EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return DirectoryAnchor::EntryKind::Regular;
    if (S_ISDIR(mode))
        return DirectoryAnchor::EntryKind::Directory;
    if (S_ISLNK(mode))
        return DirectoryAnchor::EntryKind::Link;
    return DirectoryAnchor::EntryKind::Other;
}

// A device number as FileStatus gives it (major and minor as statx gives them), so that
// both kinds of status compare.
std::uint64_t deviceNumber(dev_t device) {
    // The major number fills the upper 32 bits and the minor the lower: major 8, minor 1 gives 8 *
    // 4294967296 + 1 = 34359738369.
    return (static_cast<std::uint64_t>(major(device)) << 32) | minor(device);
}

// Closes a descriptor; false (with the reason) when the close reports an error.
bool closeDescriptor(int descriptor) {
    if (::close(descriptor) == 0)
        return true;
    setLastFileError();
    return false;
}

} // namespace

// A failed open leaves descriptor_ negative, which the other methods test before they use it.
// O_DIRECTORY makes the open fail for anything but a directory.
DirectoryAnchor::DirectoryAnchor(const std::string& path) : path_(path) {
    descriptor_ = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0)
        setLastFileError();
}

DirectoryAnchor::~DirectoryAnchor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool DirectoryAnchor::isSameDirectory(const DirectoryAnchor& other) const {
    struct stat mine;
    struct stat theirs;
    if (descriptor_ < 0 || other.descriptor_ < 0 || ::fstat(descriptor_, &mine) != 0 ||
        ::fstat(other.descriptor_, &theirs) != 0)
        return false;
    // Inode numbers repeat across file systems, so the device has to match as well.
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool DirectoryAnchor::identity(Identity& identity) const {
    struct stat info;
    if (descriptor_ < 0)
        return failNotPlain();
    if (::fstat(descriptor_, &info) != 0) {
        setLastFileError();
        return false;
    }
    identity.device = deviceNumber(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

// Without a slash and without the two dot names, an at-call cannot leave the held directory. A NUL
// is refused because c_str() would end there: "a\0b" would act on the entry "a".
bool DirectoryAnchor::isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Picks the reason from the state: EBADF when the directory is not open, otherwise EINVAL for the
// name. It returns false so that callers can return its result directly.
bool DirectoryAnchor::failNotPlain() const {
    setLastFileError(descriptor_ < 0 ? EBADF : EINVAL);
    return false;
}

DirectoryAnchor::EntryStatus DirectoryAnchor::status(const std::string& name) const {
    EntryStatus result;
    struct stat info;
    if (descriptor_ < 0 || !isPlainName(name)) {
        failNotPlain();
        return result;
    }
    // Without AT_SYMLINK_NOFOLLOW a link would be reported as the file it points to. On failure
    // the result keeps its defaults, so its kind stays None.
    if (::fstatat(descriptor_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        setLastFileError();
        return result;
    }
    result.kind = kindOf(info.st_mode);
    result.size = static_cast<std::uint64_t>(info.st_size);
    result.writeSeconds = info.st_mtim.tv_sec;
    result.writeNanoseconds = info.st_mtim.tv_nsec;
    result.device = deviceNumber(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    return result;
}

std::size_t DirectoryAnchor::nameMax() const {
    const long limit = descriptor_ < 0 ? -1 : ::fpathconf(descriptor_, _PC_NAME_MAX);
    // No limit reported: the common one.
    return limit > 0 ? static_cast<std::size_t>(limit) : static_cast<std::size_t>(NAME_MAX);
}

bool DirectoryAnchor::canChangeEntries() const {
    if (descriptor_ < 0)
        return failNotPlain();
    // Changing entries takes both write and search permission on the directory. AT_EACCESS asks
    // for the effective user, whose rights the later calls are judged by.
    if (::faccessat(descriptor_, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        setLastFileError();
        return false;
    }
    // An append-only directory takes new entries but gives none up, even to root.
    if (ZarvelPlatform::isLockedAgainstChange(descriptor_)) {
        setLastFileError(EPERM);
        return false;
    }
    return true;
}

bool DirectoryAnchor::canRemoveEntry(const std::string& name) const {
    if (descriptor_ < 0 || !isPlainName(name))
        return failNotPlain();
    const uid_t user = ::geteuid();
    // The directory is looked up only until one fstat succeeds. After a failure sticky_ stays
    // Unknown and the next call tries again.
    if (sticky_ == Sticky::Unknown) {
        struct stat directory;
        if (::fstat(descriptor_, &directory) != 0) {
            setLastFileError();
            return false;
        }
        const bool keeps = (directory.st_mode & S_ISVTX) != 0 && user != 0 && directory.st_uid != user;
        sticky_ = keeps ? Sticky::Yes : Sticky::No;
    }
    if (sticky_ == Sticky::No)
        return true;
    struct stat entry;
    if (::fstatat(descriptor_, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing at the name means no owner who could forbid the change, so this is not a
        // failure.
        if (errno == ENOENT)
            return true;
        setLastFileError();
        return false;
    }
    if (entry.st_uid == user)
        return true;
    // What unlink and rename answer for another user's entry of a sticky directory.
    setLastFileError(EPERM);
    return false;
}

bool DirectoryAnchor::isLockedAgainstChange(const std::string& name) const {
    const int file = openRegular(name, O_RDONLY);
    if (file < 0)
        return false;
    const bool locked = ZarvelPlatform::isLockedAgainstChange(file);
    ::close(file);
    return locked;
}

// The kind is checked on the open descriptor and not on the name beforehand, so an entry swapped
// in between cannot slip through. O_NONBLOCK keeps the open of a FIFO from waiting for its other
// end, and O_NOFOLLOW makes the open of a link fail.
int DirectoryAnchor::openRegular(const std::string& name, int access) const {
    if (descriptor_ < 0 || !isPlainName(name)) {
        failNotPlain();
        return -1;
    }
    const int file = ::openat(descriptor_, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        setLastFileError();
        return -1;
    }
    struct stat info;
    const bool known = ::fstat(file, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // The reason is recorded before the close, which could overwrite errno.
        setLastFileError(!known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        ::close(file);
        return -1;
    }
    return file;
}

bool DirectoryAnchor::readFile(const std::string& name, std::string& text) const {
    const int file = openRegular(name, O_RDONLY);
    if (file < 0)
        return false;
    // Cleared only after the open has succeeded: when the file cannot be opened, the caller's text
    // stays as it was. A read error later on leaves the part read so far.
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        // A read interrupted by a signal before it got data is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            setLastFileError();
            ::close(file);
            return false;
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return closeDescriptor(file);
}

bool DirectoryAnchor::remove(const std::string& name) const {
    if (descriptor_ < 0 || !isPlainName(name))
        return failNotPlain();
    if (!passFileStep())
        return false;
    // With flags 0 unlinkat refuses a directory, and a link is removed itself, not its target.
    if (::unlinkat(descriptor_, name.c_str(), 0) == 0)
        return true;
    setLastFileError();
    return false;
}

bool DirectoryAnchor::renameNoReplace(const std::string& from, const std::string& to) const {
    if (descriptor_ < 0 || !isPlainName(from) || !isPlainName(to))
        return failNotPlain();
    // The step is counted here because renameWithoutReplacingAt does not ask passFileStep itself.
    if (!passFileStep())
        return false;
    return renameWithoutReplacingAt(descriptor_, from.c_str(), descriptor_, to.c_str()) == RenameResult::Done;
}

bool DirectoryAnchor::renameOverRegularFile(const std::string& from, const std::string& to) const {
    // A failed status also gives None and goes on to renameNoReplace, which checks both names
    // again. An entry that appears at the target after this look is not replaced on that path
    // either.
    const EntryKind present = kind(to);
    if (present == EntryKind::None)
        return renameNoReplace(from, to);
    if (present != EntryKind::Regular) {
        setLastFileError(present == EntryKind::Directory ? EISDIR : EEXIST);
        return false;
    }
    if (!passFileStep())
        return false;
    if (::renameat(descriptor_, from.c_str(), descriptor_, to.c_str()) == 0)
        return true;
    setLastFileError();
    return false;
}

bool DirectoryAnchor::truncate(const std::string& name, std::uint64_t length) const {
    if (!passFileStep())
        return false;
    const int file = openRegular(name, O_WRONLY);
    if (file < 0)
        return false;
    const bool cut = ::ftruncate(file, static_cast<off_t>(length)) == 0;
    if (!cut)
        setLastFileError();
    // The close stands first so that it runs even when the cut failed; the other way round &&
    // would skip it and leak the descriptor.
    return closeDescriptor(file) && cut;
}

bool DirectoryAnchor::syncEntry(const std::string& name) const {
    if (!passFileStep())
        return false;
    const int file = openRegular(name, O_RDONLY);
    if (file < 0)
        return false;
    const bool synced = ::fsync(file) == 0;
    if (!synced)
        setLastFileError();
    return closeDescriptor(file) && synced;
}

bool DirectoryAnchor::sync() const {
    if (descriptor_ < 0)
        return failNotPlain();
    if (!passFileStep())
        return false;
    // An fsync of the directory covers its entries, such as new and changed names; the data of a
    // file need syncEntry.
    if (::fsync(descriptor_) == 0)
        return true;
    setLastFileError();
    return false;
}

} // namespace ZarvelPlatform
