#pragma once
// Inside the platform layer only: the one rename that never replaces, for names given
// relative to open directories (or the working directory).

#include "FileSystem.h"

namespace ZarvelPlatform {

// The working directory, as a directory for renameWithoutReplacingAt.
extern const int workingDirectory;

// Renames `from` (in directory `fromDirectory`) to `to` (in `toDirectory`), never
// replacing an existing `to`. Where the file system has no such rename, a hard link and
// the removal of the old name do the same, and a failed removal undoes the link. Not a
// file step of its own: the caller counts it. The reason of a failure is recorded.
RenameResult renameWithoutReplacingAt(int fromDirectory, const char* from, int toDirectory, const char* to);

} // namespace ZarvelPlatform
