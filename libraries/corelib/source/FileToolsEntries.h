#pragma once
// Directory entries sorted by kind, shared by the listing and the tree operations of
// FileTools, and the steps that every path function shares. A symbolic link is never a
// file or a directory here: it is an "other" entry, removed as a link and never followed.

#include "FileSystem.h"

#include <cstdio>
#include <set>
#include <string>

namespace ZarvelCorelib {
namespace FileTools {

struct DirectoryEntries {
    std::set<std::string> files;       // regular files
    std::set<std::string> directories; // directories (not links to them)
    std::set<std::string> others;      // links, pipes, sockets, devices
};

// The names in dir that match pattern; false when dir cannot be read. A name holding a
// backslash is left out: every path function reads it as a separator, so such a name
// would stand for another file.
bool readEntries(const std::string& dir, const std::string& pattern, DirectoryEntries& entries);

// dir + '/' + name, the name joined as it stands.
std::string joinName(const std::string& dir, const std::string& name);

// lstat: a directory itself, not a link to one.
bool isRealDirectory(const std::string& path);

// The path as the file system takes it: every '\' turned into '/'. Every path function
// passes its paths through it, so that all take '\' as a separator alike.
std::string systemPath(const std::string& path);

// The regular file at the path opened for reading, never through a link at its name and
// without waiting on a pipe or device: null for anything else.
std::FILE* openRegularForReading(const std::string& path);
// The regular file at the path opened for writing in one step (a file step) that never
// follows a link at the name and never opens a pipe or device, so that a look at the name
// taken before cannot be outrun by a link put there after it: null for anything else.
std::FILE* openRegularForWriting(const std::string& path, ZarvelPlatform::WriteMode mode,
                                 const char* streamMode);

} // namespace FileTools
} // namespace ZarvelCorelib
