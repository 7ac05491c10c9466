#pragma once
// Free functions for paths and files: path text, tests, listings, whole-file reading,
// copying, moving, deleting, making directories, permissions, file times and thin
// functions over C FILE* streams.
//
// The separator is '/'; every function takes a '\' given on input as a separator and
// turns it into '/'. Listings therefore leave out names that hold a '\'.
// Nothing here throws: failures are reported by the result (false, 0, "" or an empty set).
// Recursive operations never follow symbolic links: a link found inside a tree is neither
// a file nor a directory of a listing, and is removed as a link, never through its target.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <set>
#include <string>

namespace ZarvelCorelib {
namespace FileTools {

// Progress report of long operations: (path, result code or flag, running count, total).
using Progress = std::function<void(const std::string& path, int code, uint64_t count, uint64_t total)>;

// --- path text ------------------------------------------------------------------------

char separator();
// The separator as text, built once.
const std::string& separatorText();
// Every '\' becomes '/'.
std::string& toSlashes(std::string& path);
// Appends '/' unless the path is empty or already ends in '/' or '\'.
std::string& addTrailingSeparator(std::string& path);
// '\' -> '/', then every trailing '/' removed; the root "/" itself stays.
std::string& stripTrailingSeparators(std::string& path);
// Index after the last '.', npos when there is none or a separator follows it.
size_t extensionStart(const std::string& path);
// The length, or npos when a separator follows the last '.'.
size_t extensionEnd(const std::string& path);
// The extension without its dot; "" when there is none.
std::string getExtension(const std::string& path);
// '\' -> '/', then the last '.' and what follows are removed unless a separator follows it.
std::string& stripExtension(std::string& path);
// The lower-cased extension is "lnk".
bool isShortcut(const std::string& path);
// The text before the last separator (before the one preceding a trailing separator);
// "/" for an entry of the root; "" when there is none.
std::string getParentDirectory(const std::string& path);
// The path begins with a separator.
bool isAbsolutePath(const std::string& path);
// 0 and 1 for an absolute path (the root "/"), npos for both otherwise.
size_t rootStart(const std::string& path);
size_t rootEnd(const std::string& path);
// "/" for an absolute path, "" for a relative one.
std::string getRoot(const std::string& path);
// Drops "." components and a ".." together with the component before it.
std::string& collapseDots(std::string& path);
// Replaces %NAME% and $NAME/ by environment values (names not set stay as they are).
std::string& expandPath(std::string& path);
// Turns '\' into '/'; file names have one form only here.
std::string& longPathName(std::string& path);
// expandPath, collapseDots, longPathName.
std::string& normalisePath(std::string& path);
// A relative path becomes base + '/' + path, dots collapsed.
std::string& makeAbsolute(std::string& path, const std::string& base);
// Comparison of lower-cased copies: negative, 0 or positive.
int compareNoCase(const std::string& a, const std::string& b);
// The working directory; "" on failure.
std::string getCurrentDirectory();
// A relative path with the working directory in front ("" is the working directory
// itself), nothing collapsed and no link resolved: it names from anywhere what the path
// names here. An absolute path, and any path when the working directory cannot be told,
// stays as it is.
std::string withWorkingDirectory(const std::string& path);
// False when the variable is not set (value untouched).
bool getEnv(const std::string& name, std::string& value);

// --- tests ----------------------------------------------------------------------------

// Something (file, directory, link) exists under that name.
bool fileExists(const std::string& path);
// fileExists's answer, and in `regular` whether what it found is a regular file (a link
// is not followed), from one look at the name.
bool fileExistsAs(const std::string& path, bool& regular);
// A directory (through a link given as the path itself).
bool isDirectory(const std::string& path);
// A regular file (through a link given as the path itself).
bool isFile(const std::string& path);
// Why a step on the file at the path failed: `linkReason` for a symbolic link at its name,
// "it is not a regular file" for a directory, pipe or device (an open refuses both, with a
// system reason that misleads), else the system's reason of the last failed step.
std::string fileFailureReason(const std::string& path, const char* linkReason);
// Size in bytes of a regular file; 0 when it cannot be opened. A pipe or device is never
// opened (it could block the caller).
uint64_t fileSize(const std::string& path);
// Byte-by-byte comparison: -1, 0 or 1 (a missing file is the smaller; both missing 0).
// Anything but a regular file counts as missing.
int compareFiles(const std::string& a, const std::string& b);
// File times as DateTime milliseconds; 0 when unknown.
uint64_t getCreationTime(const std::string& path);
uint64_t getLastWriteTime(const std::string& path);
// A file time given as seconds and nanoseconds since the Unix epoch, as DateTime milliseconds.
uint64_t fileTimeMilliseconds(int64_t seconds, int64_t nanoseconds);

// --- reading and listing --------------------------------------------------------------

// The whole file, carriage returns dropped while the skip flag is set.
bool readFile(const std::string& path, std::string& text);
// Names of the regular files and the directories in dir that match pattern, into the
// sets given (either may be null). False when dir is not a directory or cannot be read.
bool listDirectory(const std::string& dir, const std::string& pattern, std::set<std::string>* files,
                   std::set<std::string>* directories);
std::set<std::string> listFiles(const std::string& dir, const std::string& pattern);
std::set<std::string> listDirectories(const std::string& dir, const std::string& pattern);
// Counts matching directories and files of the whole tree below dir.
bool countRecursive(const std::string& dir, const std::string& directoryPattern,
                    const std::string& filePattern, uint64_t& directoryCount, uint64_t& fileCount);

// --- changing the file system ---------------------------------------------------------

bool copyFile(const std::string& source, const std::string& destination, bool overwrite,
              uint32_t bufferSize = 4096, bool verify = false, const Progress& progress = nullptr);
bool moveFile(const std::string& source, const std::string& destination, bool overwrite,
              uint32_t bufferSize = 4096, bool verify = false, const Progress& progress = nullptr);
bool deleteFile(const std::string& path, bool force);
// Cuts a regular file to length bytes; false for a link, a missing or another kind of file.
bool truncateFile(const std::string& path, uint64_t length);
bool removeDirectory(const std::string& path, bool recursive, bool force, const Progress& progress = nullptr);
bool deleteContents(const std::string& dir, bool recursive, bool force, const Progress& progress = nullptr);
// flags: bit 0 readable, bit 1 writable (clear: read-only).
bool setPermissions(const std::string& path, int flags, bool recursive, const Progress& progress = nullptr);
bool createDirectory(const std::string& path, bool replace);
// Makes every directory of a path ending in '/', or of a file path's parent.
bool createPath(const std::string& path);

// --- FILE* streams --------------------------------------------------------------------

std::FILE* openRead(const std::string& path);
// Writing (emptied) or appending to the regular file of that name, created when missing;
// never through a link at the name, never into a pipe, device or directory: nullptr for
// anything else, with the system's reason recorded. Each open is a file step.
std::FILE* openWrite(const std::string& path);
std::FILE* openAppend(const std::string& path);
std::FILE* openReadWide(const std::u16string& path);
std::FILE* openWriteWide(const std::u16string& path);
std::FILE* openAppendWide(const std::u16string& path);
// One character; carriage returns are skipped while the process-wide skip flag is set.
bool readChar(std::FILE* stream, char& ch);
// Up to n characters; true when any was read.
bool readChars(std::FILE* stream, std::string& text, size_t n);
bool writeChar(std::FILE* stream, char ch);
bool writeString(std::FILE* stream, const std::string& text);

// The process-wide skip-carriage-return flag of plain-file reading (set from the start).
bool skipCarriageReturn();

// --- string lists in files ------------------------------------------------------------

bool writeList(const std::list<std::string>& items, const std::string& path, char separator);
bool readList(const std::string& path, std::list<std::string>& items, char delimiter, bool trim,
              bool skipEmpty);
// readList of the regular file at the path only: never through a link at the name, never a
// pipe or device (false, with the system's reason recorded).
bool readRegularList(const std::string& path, std::list<std::string>& items, char delimiter, bool trim,
                     bool skipEmpty);
bool readField(std::FILE* stream, std::string& text, char delimiter);

} // namespace FileTools
} // namespace ZarvelCorelib
