#pragma once
// Making written data durable: what a program has written reaches the disk before the
// call returns, so that a power loss afterwards cannot take it back.

#include <string>

namespace ZarvelPlatform {

// The data and size of one file (fsync). False when it cannot be opened or synced.
bool syncFile(const std::string& path);
// The entries of a directory: files created, renamed or removed in it (fsync of the
// directory).
bool syncDirectory(const std::string& path);

} // namespace ZarvelPlatform
