#pragma once
// What a poll parser does with a source file once its output is published: leave it,
// delete it, or rename it to its ".parsed" name. The one spelling of the handling names
// of the command line ("srcfilehandling"), the run journal and the messages.

#include "CmdParser.h"
#include "DirectoryAnchor.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Zarvel {

// The handling; its number is the code of the command line's choice ("leave" 0, "delete" 1,
// "rename" 2).
enum class SourceFileHandling { Leave = 0, Delete = 1, Rename = 2 };

// "leave", "delete" or "rename".
const char* sourceFileHandlingName(SourceFileHandling handling);
// The handling of a name; false for any other text.
bool sourceFileHandlingOf(const std::string& name, SourceFileHandling& handling);
// The names, for the command line's choice option.
std::set<std::string> sourceFileHandlingNames();
// The handling that the command line asks for; false when absent or not a handling.
bool requestedSourceFileHandling(const ZarvelCorelib::CmdParser& parser, SourceFileHandling& handling);
// Whether the handling changes the source file (delete or rename).
inline bool changesSource(SourceFileHandling handling) {
    return handling != SourceFileHandling::Leave;
}

// The name a renamed source file gets: the name without its last extension, and ".parsed".
std::string parsedName(const std::string& name);
// Whether a file name is one that an earlier run gave by renaming (it ends in ".parsed").
bool isParsedName(const std::string& name);

// What tells a source file from every other file, also from a later one at its name: its
// device and inode, its size and its last write time in full resolution
// ("<device>:<inode>:<size>:<seconds>.<nanoseconds>"); "" when no regular file is at the
// name. A file renamed over the source is another file; the same file written to or
// touched since has another size or time. Identities are compared without the device
// (sameFileIdentity): a network file system, a btrfs subvolume or a device-mapper volume
// gets another device number when it is mounted again, and its files stay what they were.
std::string sourceFileIdentity(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& name);
// The same of the file at a path (its directory opened for the look-up).
std::string sourceFileIdentityAt(const std::string& path);
// The same text of the values, as a status of the opened file gives them.
std::string sourceFileIdentity(std::uint64_t device, std::uint64_t inode, std::uint64_t size,
                               std::int64_t writeSeconds, std::int64_t writeNanoseconds);

// What is at a source file's name now, against the identity it was converted with.
enum class SourceFileMatch {
    Same,  // the converted file, unchanged
    Other, // another regular file, or the converted one changed since
    None   // no regular file (nothing, or a link, directory or other entry)
};
// An identity of an earlier version ("<size>:<last write time in DateTime milliseconds>")
// is compared in its own form; "" matches no file.
SourceFileMatch sourceFileMatch(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& name,
                                const std::string& identity);

// What tells a directory from every other ("<device>:<inode>"); "" when it is not open.
std::string directoryIdentity(const ZarvelPlatform::DirectoryAnchor& directory);

// Whether a recorded identity is that of the file (or directory) whose present identity is
// given: inode, size and last write time for a file, the inode for a directory, the device
// left out; an identity of an earlier version of size and time is compared whole. "" is
// the identity of nothing.
bool sameFileIdentity(const std::string& recorded, const std::string& present);
bool sameDirectoryIdentity(const std::string& recorded, const std::string& present);

// A source file that the run converted: its path, and its identity as the file was when it
// was opened for the conversion ("" when unknown: such a file is never handled).
struct ConvertedSource {
    std::string path;
    std::string identity;
};

// A path split into its directory (without trailing separator) and its last component.
void splitSourcePath(const std::string& path, std::string& directory, std::string& name);

// The directory without trailing separators, as the parent part of a path in it reads.
std::string withoutTrailingSeparators(std::string directory);
// A directory as spelled, from the working directory when relative, without trailing
// separators: for comparing spellings where a directory cannot be opened (a relative one
// of a record of an earlier version is read from the working directory, as it always was).
std::string spelledDirectory(const std::string& directory);

} // namespace Zarvel
