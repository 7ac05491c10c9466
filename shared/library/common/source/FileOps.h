#pragma once
// File-system calls of the client library: copy, move with retries, remove, current
// directory, file information, attributes, existence and directory listing.
//
// Paths are "/" separated, case-sensitive, without drive letters; "\" is taken as a
// separator as well (a listing therefore leaves out names that hold one). Symbolic links,
// FIFOs and other special files are never followed or opened: file information fails for
// them and listings leave them out.

#include "DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zarvel {
namespace FileOps {

// Attribute flags of a file information record.
enum Attribute : std::uint32_t {
    ATTR_ARCHIVE = 0x1,
    ATTR_COMPRESSED = 0x2,
    ATTR_DIRECTORY = 0x4,
    ATTR_ENCRYPTED = 0x8,
    ATTR_HIDDEN = 0x10,
    ATTR_OFFLINE = 0x20,
    ATTR_READONLY = 0x40,
    ATTR_SYSTEM = 0x80,
    ATTR_TEMPORARY = 0x100,
    ATTR_NORMAL = 0x200,
    ATTR_SPARSE = 0x1000,
};

struct FileInfo {
    bool exists = false;
    std::string fullPath;
    std::uint32_t flags = 0;
    DateTime created{0};
    DateTime accessed{0};
    DateTime written{0};
    std::int64_t size = 0;
};

struct DirectoryEntry {
    std::string name;
    int kind = 1; // 1 a regular file, 0 a directory
};

bool copy(const std::string& from, const std::string& to, bool overwrite);
// Renames; without `overwrite` an existing target is never replaced. A failure that
// may pass (the file is busy) is tried up to 6 times, 2 s apart.
bool move(const std::string& from, const std::string& to, bool overwrite);
bool remove(const std::string& path);
// The current directory followed by "/"; "" when it cannot be found.
std::string currentDirectory();
bool getInfo(const std::string& path, FileInfo& info);
bool setAttributes(const std::string& path, std::uint32_t flags);
bool exists(const std::string& path);
// Whether the file may be read, as the existence check asks it of a regular file.
bool readable(const std::string& path);
// The regular files and directories of `directory` whose names match the wildcard
// pattern ("*" and "?", case-sensitive), sorted by name bytes; not recursive.
std::vector<DirectoryEntry> list(const std::string& directory, const std::string& pattern);
// The same into `entries`; false, with the reason recorded for lastFileErrorText() of
// FileError.h, when the directory cannot be read (it is missing, is no directory, may not
// be read). `others`, when given, gets the matching names that the listing leaves out
// (symbolic links, FIFOs, sockets, devices), sorted by name bytes.
bool list(const std::string& directory, const std::string& pattern, std::vector<DirectoryEntry>& entries,
          std::vector<std::string>* others = nullptr);
// Whether this process can rename and remove the files of the directory: asked of the
// directory itself once it is open, so that rights, a read-only file system and a
// directory marked against change all count. False, with the reason recorded for
// lastFileErrorText() of FileError.h, when it cannot (or the directory cannot be opened).
bool entriesChangeable(const std::string& directory);
// The error number of the last failed move, 0 after a successful one.
int lastError();

} // namespace FileOps
} // namespace Zarvel
