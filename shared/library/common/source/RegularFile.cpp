/*
 * Maps each open mode to one platform call and the write mode that goes with it, after the path
 * has been put through systemPath(). Failure is reported by the returned handle alone.
 */
#include "RegularFile.h"

namespace Zarvel {

std::string systemPath(const std::string& path) {
    // Works on a copy, so the caller's path stays as it was: "logs\a.txt" gives "logs/a.txt".
    std::string converted = path;
    for (char& c : converted)
        if (c == '\\')
            c = '/';
    return converted;
}

ZarvelPlatform::FileHandle openRegularFile(const std::string& path, OpenMode mode, std::int64_t* size) {
    using ZarvelPlatform::WriteMode;
    const std::string name = systemPath(path);
    ZarvelPlatform::FileStatus status;
    // Stays invalid for a value outside the enumeration, since the switch has no default.
    ZarvelPlatform::FileHandle file = ZarvelPlatform::invalidFile;
    switch (mode) {
    case OpenMode::Read:
        file = ZarvelPlatform::openForReading(name, &status);
        break;
    case OpenMode::Write:
        file = ZarvelPlatform::openForWriting(name, WriteMode::Truncate, &status);
        break;
    case OpenMode::CreateNew:
        file = ZarvelPlatform::openForWriting(name, WriteMode::CreateNew, &status);
        break;
    case OpenMode::Append:
        file = ZarvelPlatform::openForWriting(name, WriteMode::Append, &status);
        break;
    case OpenMode::ReadWrite:
        file = ZarvelPlatform::openForReadingAndWriting(name, WriteMode::Update, &status);
        break;
    case OpenMode::ReadWriteTruncate:
        file = ZarvelPlatform::openForReadingAndWriting(name, WriteMode::Truncate, &status);
        break;
    case OpenMode::ReadAppend:
        file = ZarvelPlatform::openForReadingAndWriting(name, WriteMode::Append, &status);
        break;
    }
    // The size is written on success only; after a failed open the caller's variable keeps its old
    // value.
    if (file != ZarvelPlatform::invalidFile && size != nullptr)
        *size = static_cast<std::int64_t>(status.size);
    return file;
}

} // namespace Zarvel
