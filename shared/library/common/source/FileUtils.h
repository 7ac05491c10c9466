#pragma once
// Path handling of the client library on top of FileOps: separators, extensions,
// normalisation, forced removal, size and whole-file reads.
//
// The separator is "/". The path functions here accept "\" on input and write "/".

#include <cstdint>
#include <string>

namespace Zarvel {

constexpr char kPathSeparator = '/';
constexpr const char* kLineEnd = "\r\n";

namespace FileUtils {

bool exists(const std::string& path);
bool rename(const std::string& from, const std::string& to, bool overwrite);
bool copy(const std::string& from, const std::string& to, bool overwrite);
std::string currentDirectory();

// A non-empty path that ends in neither "/" nor "\" gets "/".
void addTrailingSeparator(std::string& path);
// From the second character on, every run of "/" and "\" becomes one "/"; a leading
// pair stays. Returns the new length.
std::size_t collapseSeparators(std::string& path);
// The text after the last "." of the whole path; "" without one.
std::string extension(const std::string& path);
// Removes a non-empty extension with its "."; returns the extension.
std::string stripExtension(std::string& path);
// The text after the last "/" or "\".
std::string baseName(const std::string& path);
// Every character below 0x20 of the text occurs in `allowed`.
bool checkControlChars(const std::string& text, const std::string& allowed);
// Forced: a second try after making the file writable. Not forced: a read-only file
// stays.
bool remove(const std::string& path, bool force);
// The forced removal of a file that the caller has just opened for reading as a regular
// file: that open has made the check of remove() already.
bool removeOpenedFile(const std::string& path);
// 0 when the file information cannot be had.
std::int64_t size(const std::string& path);
bool readFile(const std::string& path, std::string& text);
// Collapses separators, drops "." segments and lets each ".." cancel the segment
// before it: "a/b/../c" gives "a/c", "../x/../y" gives "../y".
std::string normalisePath(const std::string& path);

} // namespace FileUtils

namespace Timer {
void sleep(unsigned milliseconds);
} // namespace Timer

namespace SystemInfo {
// False, with `value` unchanged, when the variable is not set.
bool getEnv(const std::string& name, std::string& value);
} // namespace SystemInfo

} // namespace Zarvel
