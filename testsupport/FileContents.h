#pragma once
// Whole-file reads and writes for test fixtures.

#include <string>
#include <vector>

namespace ZarvelTest {

// The bytes of a file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);

// Writes bytes to a file, creating or truncating it; throws when that fails.
void writeFile(const std::string& path, const std::string& bytes);

// The names in a directory (no "." or ".."), sorted.
std::vector<std::string> listDirectory(const std::string& path);

} // namespace ZarvelTest
