#pragma once
// The safe writing of the poll parsers' status files ("wibukey.status", "vector.status",
// ...): a status file is written whole under a temporary name and then renamed over the
// old one, so that a run that dies leaves either the old state or the new one, and a
// symbolic link at the status file's name is replaced, never written through. Status
// files are only read when their name is a regular file.

#include <functional>
#include <string>

namespace Zarvel {

enum class StatusWriteResult { Written, OpenFailed, WriteFailed, CloseFailed };

// Writes the status file at `path`: `write` writes the whole content to the temporary
// name it is given ("<path>.tmp", removed first when it exists) and answers how that
// went; on success the temporary file is renamed over `path`. On any failure the
// temporary file is removed and `path` stays as it was; a failed rename is WriteFailed.
StatusWriteResult writeStatusFileSafely(const std::string& path,
                                        const std::function<StatusWriteResult(const std::string&)>& write);

// The two halves of writeStatusFileSafely, for a run that writes its new status before it
// commits and puts it in place afterwards: the temporary file written whole (removed
// again on failure), and the rename over the status file (false when it fails).
std::string statusTemporaryPath(const std::string& path);
StatusWriteResult writeStatusTemporary(const std::string& path,
                                       const std::function<StatusWriteResult(const std::string&)>& write);
bool placeStatusFile(const std::string& path);

// The name itself is a regular file: not a symbolic link, whatever it points to.
bool isRegularFileEntry(const std::string& path);

// Whether anything is at the path (as FileTools::fileExists answers) and whether that is
// a regular file (as isRegularFileEntry answers), from one look at the entry where the two
// would look at the same name.
struct EntryLook {
    bool exists;
    bool regular;
};
EntryLook lookAtEntry(const std::string& path);

} // namespace Zarvel
