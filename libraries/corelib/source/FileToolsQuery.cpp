// Tests on paths and files: existence, kind, size, content comparison and file times.

#include "FileTools.h"

#include "DateTime.h"
#include "DateTimeDetails.h"
#include "FileToolsEntries.h"

#include "FileError.h"
#include "FileSystem.h"

#include <ctime>

namespace ZarvelCorelib {
namespace FileTools {

namespace {

namespace Platform = ZarvelPlatform;

// The path of a file-time query: trailing separators stripped, normalised.
std::string timeQueryPath(const std::string& path) {
    std::string queried = path;
    stripTrailingSeparators(queried);
    normalisePath(queried);
    return queried;
}

} // namespace

uint64_t fileTimeMilliseconds(int64_t seconds, int64_t nanoseconds) {
    // From the Unix epoch to well past any file time the count is linear: the same value
    // without the calendar.
    if (seconds >= 0 && seconds < (int64_t(1) << 35) && nanoseconds >= 0 && nanoseconds < 1000000000)
        return DateTime::unixEpoch + static_cast<uint64_t>(seconds) * 1000 +
               static_cast<uint64_t>(nanoseconds / 1000000);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    if (gmtime_r(&time, &fields) == nullptr)
        return 0;
    DateTimeDetails details(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                            fields.tm_min, fields.tm_sec, nanoseconds / 1000000, false);
    return details.toMilliseconds();
}

bool fileExists(const std::string& path) {
    if (path.empty())
        return false;
    // Most paths hold no backslash: they are asked about as they stand, without a converted copy.
    if (path.find('\\') == std::string::npos)
        return Platform::pathKind(path) != Platform::FileKind::Missing;
    return Platform::pathKind(systemPath(path)) != Platform::FileKind::Missing;
}

bool fileExistsAs(const std::string& path, bool& regular) {
    regular = false;
    if (path.empty())
        return false;
    const Platform::FileKind kind = path.find('\\') == std::string::npos
                                        ? Platform::pathKind(path)
                                        : Platform::pathKind(systemPath(path));
    regular = kind == Platform::FileKind::Regular;
    return kind != Platform::FileKind::Missing;
}

bool isDirectory(const std::string& path) {
    std::string tested = path;
    toSlashes(tested);
    if (tested.size() > 1 && tested.back() == '/')
        tested.pop_back();
    Platform::FileStatus info;
    return !tested.empty() && Platform::targetStatus(tested, info) &&
           info.kind == Platform::FileKind::Directory;
}

bool isFile(const std::string& path) {
    Platform::FileStatus info;
    return !path.empty() && Platform::targetStatus(systemPath(path), info) &&
           info.kind == Platform::FileKind::Regular;
}

std::string fileFailureReason(const std::string& path, const char* linkReason) {
    // Taken first: asking for the entry may record a reason of its own.
    const std::string reason = Platform::lastFileErrorText();
    switch (Platform::pathKind(systemPath(path))) {
    case Platform::FileKind::Link:
        return linkReason;
    case Platform::FileKind::Directory:
    case Platform::FileKind::Other:
        return "it is not a regular file";
    default:
        return reason;
    }
}

uint64_t fileSize(const std::string& path) {
    if (path.empty())
        return 0;
    Platform::FileStatus info;
    const Platform::FileHandle file = Platform::openForReading(systemPath(path), &info);
    if (file == Platform::invalidFile)
        return 0;
    Platform::closeFile(file);
    return info.size;
}

int compareFiles(const std::string& a, const std::string& b) {
    // Every byte counts: carriage returns are compared like any other byte. Anything but
    // a regular file counts as missing.
    std::FILE* first = openRegularForReading(a);
    std::FILE* second = openRegularForReading(b);
    int result = 0;
    if (first == nullptr || second == nullptr) {
        result = first == nullptr ? (second == nullptr ? 0 : -1) : 1;
    } else {
        while (true) {
            const int x = std::fgetc(first);
            const int y = std::fgetc(second);
            if (x == EOF || y == EOF) {
                result = x == EOF ? (y == EOF ? 0 : -1) : 1;
                break;
            }
            const signed char sx = static_cast<signed char>(x);
            const signed char sy = static_cast<signed char>(y);
            if (sx != sy) {
                result = sx < sy ? -1 : 1;
                break;
            }
        }
    }
    if (first != nullptr)
        std::fclose(first);
    if (second != nullptr)
        std::fclose(second);
    return result;
}

uint64_t getCreationTime(const std::string& path) {
    if (path.empty())
        return 0;
    Platform::FileStatus info;
    // Not every file system records a birth time; then the time is unknown (0).
    if (!Platform::targetStatus(timeQueryPath(path), info) || !info.birthTimeKnown)
        return 0;
    return fileTimeMilliseconds(info.birthSeconds, info.birthNanoseconds);
}

uint64_t getLastWriteTime(const std::string& path) {
    if (path.empty())
        return 0;
    Platform::FileStatus info;
    if (!Platform::targetStatus(timeQueryPath(path), info) || !info.writeTimeKnown)
        return 0;
    return fileTimeMilliseconds(info.writeSeconds, info.writeNanoseconds);
}

} // namespace FileTools
} // namespace ZarvelCorelib
