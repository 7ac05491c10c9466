#pragma once
// The one way this library opens a file: open(2) that never follows a symbolic link in
// the last path element, never waits on a FIFO and accepts regular files only; and the
// one way it hands a path to the system.

#include <cstdint>
#include <string>

namespace Zarvel {

// The path as the system takes it: every "\" turned into "/", so that every file
// operation takes "\" as a separator, as the path functions do.
std::string systemPath(const std::string& path);

// `flags` as for open(2); O_TRUNC is applied only once the file is known to be
// regular. New files get mode 0666 less the umask. Returns the descriptor or -1; `size`,
// when given, receives the size of the opened file.
int openRegularFile(const std::string& path, int flags, std::int64_t* size = nullptr);

} // namespace Zarvel
