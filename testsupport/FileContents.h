#pragma once
// Whole-file reads and writes for test fixtures, and the marks a file system keeps on a
// file or directory.

#include <string>
#include <vector>

namespace ZarvelTest {

// The bytes of a file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);

// Writes bytes to a file, creating or truncating it; throws when that fails.
void writeFile(const std::string& path, const std::string& bytes);

// The names in a directory (no "." or ".."), sorted.
std::vector<std::string> listDirectory(const std::string& path);

// Sets or clears a mark that the file system keeps on a file or directory (FS_IMMUTABLE_FL:
// nothing can change, remove or rename it, nor add to a directory; FS_APPEND_FL: it can only
// grow), which holds for root as well; false where the file system or the process cannot.
bool setFileMark(const std::string& path, int mark, bool on);

// A mark set on a file or directory and taken away again when the object goes (also when a
// check fails), so that a scratch directory can be removed. isSet is false where the file
// system or the process cannot set it.
class FileMark {
public:
    FileMark(const std::string& path, int mark) : path_(path), mark_(mark), set_(setFileMark(path, mark, true)) {}
    ~FileMark() {
        if (set_)
            setFileMark(path_, mark_, false);
    }
    FileMark(const FileMark&) = delete;
    FileMark& operator=(const FileMark&) = delete;
    bool isSet() const { return set_; }

private:
    std::string path_;
    int mark_;
    bool set_;
};

} // namespace ZarvelTest
