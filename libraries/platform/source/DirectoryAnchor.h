#pragma once
// A directory held open, and the entries directly in it reached through it. A name given
// to it is one component: it is looked up in the held directory itself and a symbolic
// link at it is never followed, so whatever a name says, a step cannot act on a file in
// another directory. The directory itself is opened as its path says: it is the
// caller's own (a command-line or configured directory).
//
// Every step that fails answers false (or None) and records the system's reason
// (lastFileErrorText).

#include <cstdint>
#include <string>

namespace ZarvelPlatform {

class DirectoryAnchor {
public:
    enum class EntryKind { None, Regular, Directory, Link, Other };
    struct EntryStatus {
        EntryKind kind = EntryKind::None;
        std::uint64_t size = 0;
        // The last write time in seconds and nanoseconds since the Unix epoch.
        std::int64_t writeSeconds = 0;
        std::int64_t writeNanoseconds = 0;
        // The file on its device, as FileStatus gives them (equal for two names of one file).
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    // What tells one directory from every other: its device and inode.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Identity& other) const {
            return device == other.device && inode == other.inode;
        }
    };

    DirectoryAnchor() = default;
    // Opens the directory at the path ("" is the current directory); see isOpen.
    explicit DirectoryAnchor(const std::string& path);
    DirectoryAnchor(const DirectoryAnchor&) = delete;
    DirectoryAnchor& operator=(const DirectoryAnchor&) = delete;
    ~DirectoryAnchor();

    bool isOpen() const { return descriptor_ >= 0; }
    const std::string& path() const { return path_; }

    // Whether both are open on one directory of the file system (the same object, however
    // each was named: relative, with extra separators, through a link).
    bool isSameDirectory(const DirectoryAnchor& other) const;
    // The held directory's identity; false when it is not open or cannot be told.
    bool identity(Identity& identity) const;

    // A name of one component: not empty, no '/', no NUL, neither "." nor "..".
    static bool isPlainName(const std::string& name);

    // What is at the name (a link is a link); None when nothing is (or the name is not
    // plain, or the directory is not open).
    EntryStatus status(const std::string& name) const;
    EntryKind kind(const std::string& name) const { return status(name).kind; }
    // The longest name the directory's file system allows.
    std::size_t nameMax() const;
    // Whether entries can be added to, removed from and renamed in the directory by this
    // process.
    bool canChangeEntries() const;
    // Whether this process may remove or rename the entry at the name, as far as the
    // directory's sticky bit goes: in a sticky directory (mode 1777, like /tmp) only the
    // owner of the entry or of the directory, or root, may; in any other directory, and
    // for a name at which nothing is, true (canChangeEntries answers for the directory).
    // The directory's mode and owner are looked up once.
    bool canRemoveEntry(const std::string& name) const;
    // Whether the regular file at the name is marked against any change (immutable or
    // append-only), so that it can be neither removed nor renamed.
    bool isLockedAgainstChange(const std::string& name) const;

    // The whole content of the regular file at the name.
    bool readFile(const std::string& name, std::string& text) const;
    // Removes the entry at the name (not a directory).
    bool remove(const std::string& name) const;
    // Renames `from` to `to` within the directory, never replacing what is at `to`.
    bool renameNoReplace(const std::string& from, const std::string& to) const;
    // Renames `from` to `to`, replacing `to` only when it is a regular file; a directory,
    // link or other entry at `to` stays and the rename fails.
    bool renameOverRegularFile(const std::string& from, const std::string& to) const;
    // Cuts the regular file at the name to the length.
    bool truncate(const std::string& name, std::uint64_t length) const;
    // The data of the regular file at the name reach the disk.
    bool syncEntry(const std::string& name) const;
    // The directory's entries reach the disk.
    bool sync() const;

private:
    // A descriptor of the regular file at the name, opened without following a link and
    // without blocking; -1 on failure.
    int openRegular(const std::string& name, int access) const;
    bool failNotPlain() const;

    int descriptor_ = -1;
    std::string path_;
    // Whether the directory keeps its entries from this process unless it owns them (sticky,
    // and neither this process's nor root's): looked up at the first canRemoveEntry.
    enum class Sticky { Unknown, No, Yes };
    mutable Sticky sticky_ = Sticky::Unknown;
};

} // namespace ZarvelPlatform
