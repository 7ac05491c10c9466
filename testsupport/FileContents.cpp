/*
 * Gives tests whole-file access that throws on failure, sorted directory listings, and a switch
 * for file system flags that reports failure as false.
 */
#include "FileContents.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ZarvelTest {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("readFile: cannot open " + path);
    std::ostringstream content;
    // For an empty file this inserts nothing and sets the fail state of content, not of in, so the
    // result is simply an empty string.
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("writeFile: cannot create " + path);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out)
        throw std::runtime_error("writeFile: cannot write " + path);
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, and callers compare by position.
    std::sort(names.begin(), names.end());
    return names;
}

bool setFileMark(const std::string& path, int mark, bool on) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    int flags = 0;
    bool done = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read first and written back whole, so the other marks on the file survive.
        flags = on ? flags | mark : flags & ~mark;
        done = ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(file);
    return done;
}

} // namespace ZarvelTest
