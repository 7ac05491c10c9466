#pragma once
// The file system as the suite uses it: regular files opened without following a link at
// their name and without waiting on a pipe or device, their reading and writing, renames
// with and without replacing, removal, truncation, syncs, directory listings and the kind,
// size and times of a path. Every call that fails returns false (or an invalid handle, or
// -1) and records the system's reason (FileError.h). Every call that changes files is a
// file step of the test hook (FileSteps.h) and fails as the system would when the hook
// says so.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ZarvelPlatform {

// An open file; invalidFile when none.
using FileHandle = std::intptr_t;
constexpr FileHandle invalidFile = -1;

enum class FileKind { Missing, Regular, Directory, Link, Other };

// What one status call tells about a path or an open file. Times are seconds and
// nanoseconds since the Unix epoch; a birth time is known only where the file system
// records one.
struct FileStatus {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;
    bool writeTimeKnown = false;
    std::int64_t writeSeconds = 0;
    std::int64_t writeNanoseconds = 0;
    bool birthTimeKnown = false;
    std::int64_t birthSeconds = 0;
    std::int64_t birthNanoseconds = 0;
    // The last read of the file's data, and the last change of its data or attributes.
    std::int64_t accessSeconds = 0;
    std::int64_t changeSeconds = 0;
    // The preferred size of a write to the file (0 when unknown).
    long blockSize = 0;
    // The permission bits of the file, in the system's own form (only to hand back to
    // setPermissionBits).
    unsigned permissionBits = 0;
    // Identifies the file on its device: equal for two names of the same file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// --- Opening and closing regular files ---------------------------------------------------

// The regular file at the path opened for reading; invalidFile for anything else (a link
// at the name, a directory, a pipe, a device). With `status`, one status call fills it.
FileHandle openForReading(const std::string& path, FileStatus* status = nullptr);

enum class WriteMode {
    CreateNew, // a new file; fails when the name exists in any form
    Truncate,  // the regular file emptied, or created
    Append,    // written at its end, or created
    Update     // an existing regular file written from its start, not emptied
};
// The regular file at the path opened for writing (a file step). Never through a link at
// the name, never a non-regular file; a file that is not regular is not emptied.
FileHandle openForWriting(const std::string& path, WriteMode mode, FileStatus* status = nullptr);
// The same, the file also open for reading.
FileHandle openForReadingAndWriting(const std::string& path, WriteMode mode, FileStatus* status = nullptr);

// A C stream over an open handle (which the stream then owns); nullptr on failure, when the
// handle stays open.
std::FILE* streamOver(FileHandle file, const char* mode);
// The handle under a C stream.
FileHandle handleOf(std::FILE* stream);

bool closeFile(FileHandle file);

// Whether a C stream's last operation was a write (or a read): a stream that switches
// between the two must be positioned first.
bool streamIsWriting(std::FILE* stream);
bool streamIsReading(std::FILE* stream);
// Sets a C stream's error indicator (ferror), as a write that the system failed sets it:
// for a write step that the test hook fails before the stream is reached.
void markStreamFailed(std::FILE* stream);

// --- Reading, writing, positions ---------------------------------------------------------

// Up to `size` bytes at the current position: the number read, 0 at the end, -1 on error.
// Interrupted reads are repeated.
std::int64_t readFile(FileHandle file, char* data, std::size_t size);
// Up to `size` bytes from `offset` on, the position left as it was (so that several
// threads can read one open file at once): the number read, 0 at the end, -1 on error.
std::int64_t readFileAt(FileHandle file, char* data, std::size_t size, std::uint64_t offset);
// All the bytes, in as many writes as the system takes (each a file step). The number
// written: fewer than `size` after an error.
std::size_t writeFile(FileHandle file, const char* data, std::size_t size);

enum class SeekFrom { Start, Current, End };
// The new position; -1 on error.
std::int64_t seekFile(FileHandle file, std::int64_t offset, SeekFrom from);
// The status of the open file; false on error.
bool fileStatus(FileHandle file, FileStatus& status);
// The size of the open file; -1 on error.
std::int64_t fileSize(FileHandle file);
// Whether the open file or directory is marked against change (immutable or append-only):
// such a file can be neither removed nor renamed, nor can the entries of such a directory.
// False when it is not marked or its file system keeps no such marks.
bool isLockedAgainstChange(FileHandle file);
// Shortens (or lengthens) the open file (a file step).
bool truncateOpenFile(FileHandle file, std::uint64_t length);
// The data and size of the open file reach the disk (a file step).
bool syncOpenFile(FileHandle file);

// --- Paths -------------------------------------------------------------------------------

// The kind, size and times of the path itself (a link is a Link, not followed); a missing
// path gives false with the kind Missing.
bool pathStatus(const std::string& path, FileStatus& status);
// The same for what the path leads to, links followed.
bool targetStatus(const std::string& path, FileStatus& status);
// The kind of the path itself (Missing when it cannot be asked).
FileKind pathKind(const std::string& path);
// What the path itself is, in words for a message: "a regular file", "a directory", "a
// symbolic link", "a FIFO", "a socket" or "a device"; "" when it cannot be asked (it has
// gone). Nothing is followed or opened.
std::string pathKindText(const std::string& path);

// Renames; `replace` false never replaces an existing destination (where the file system
// has no such rename, a hard link and the removal of the old name do the same; a failed
// removal undoes the link). A file step.
enum class RenameResult { Done, Failed, OtherFileSystem };
RenameResult renamePath(const std::string& from, const std::string& to, bool replace);
// Removes a name that is not a directory (a link goes, its target stays). A file step.
bool removeFile(const std::string& path);
// Removes an empty directory. A file step.
bool removeDirectory(const std::string& path);
// Truncates the regular file at the path, never through a link at its name. A file step.
bool truncatePath(const std::string& path, std::uint64_t length);
// Makes one directory (its parent must exist).
bool makeDirectory(const std::string& path);
// Sets permission bits as given by a status (FileStatus::permissionBits), or as changed by
// the helpers below.
bool setPermissionBits(const std::string& path, unsigned bits);
// Permission bits with reading (and, for directories, entering) allowed to the owner.
unsigned withOwnerRead(unsigned bits, bool directory);
// Permission bits with writing allowed to the owner, or taken from everyone.
unsigned withWrite(unsigned bits, bool writable);
// Whether the calling process may read the path.
bool mayRead(const std::string& path);

// A new file of a unique name beside others: `pattern` ends in "XXXXXX", which is replaced
// by the name chosen. A file step (an open for writing).
FileHandle createUniqueFile(std::string& pattern);

// --- Directories -------------------------------------------------------------------------

// Each entry of the directory but "." and "..", with its kind (links not followed); false
// when the directory cannot be read.
bool listDirectory(const std::string& path, const std::function<void(const char* name, FileKind kind)>& each);
// The names of the regular files in the directory.
bool listRegularFiles(const std::string& path, const std::function<void(const char* name)>& each);

// (Syncing a file or a directory by its name: FileSync.h.)

// The current working directory; empty when it cannot be told.
std::string currentDirectory();

} // namespace ZarvelPlatform
