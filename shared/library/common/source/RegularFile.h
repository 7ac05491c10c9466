#pragma once
// The one way this library opens a file: never following a symbolic link in the last path
// element, never waiting on a FIFO, regular files only; and the one way it hands a path to
// the system.

#include "FileSystem.h"

#include <cstdint>
#include <string>

namespace Zarvel {

// The path as the system takes it: every "\" turned into "/", so that every file
// operation takes "\" as a separator, as the path functions do.
std::string systemPath(const std::string& path);

enum class OpenMode {
    Read,              // an existing file
    Write,             // created or emptied
    CreateNew,         // created; fails when the name exists
    Append,            // created or written at its end
    ReadWrite,         // an existing file, read and written from its start
    ReadWriteTruncate, // created or emptied, read and written
    ReadAppend,        // created, read anywhere and written at its end
};

// The regular file at the path opened in `mode` (a file is emptied only once it is known
// to be regular; new files get mode 0666 less the umask). Returns the handle or
// ZarvelPlatform::invalidFile; `size`, when given, receives the size of the opened file.
ZarvelPlatform::FileHandle openRegularFile(const std::string& path, OpenMode mode,
                                           std::int64_t* size = nullptr);

} // namespace Zarvel
