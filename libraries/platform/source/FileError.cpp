#include "FileError.h"

#include <cerrno>
#include <cstring>

namespace ZarvelPlatform {
namespace {

thread_local int lastError = 0;

} // namespace

void setLastFileError(int code) {
    lastError = code != 0 ? code : errno;
}

void clearLastFileError() {
    lastError = 0;
}

int lastFileError() {
    return lastError;
}

std::string lastFileErrorText() {
    return lastError == 0 ? std::string() : errorText(lastError);
}

std::string errorText(int code) {
    char buffer[256];
    // The GNU form returns the text, which need not be the buffer.
    return ::strerror_r(code, buffer, sizeof buffer);
}

} // namespace ZarvelPlatform
