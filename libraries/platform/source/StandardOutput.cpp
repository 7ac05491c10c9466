#include "StandardOutput.h"

#include "FileError.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace ZarvelPlatform {
namespace {

// The error number of the first failed write; 0 while none failed.
int firstFailure = 0;

void noteFailure(int code) {
    // A write that failed without an error number (none seen) still failed.
    if (firstFailure == 0)
        firstFailure = code != 0 ? code : EIO;
}

} // namespace

void printOutput(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printOutputList(format, arguments);
    va_end(arguments);
}

void printOutputList(const char* format, std::va_list arguments) {
    if (std::vprintf(format, arguments) < 0)
        noteFailure(errno);
}

void flushOutput() {
    if (std::fflush(stdout) != 0)
        noteFailure(errno);
}

bool finishOutput() {
    flushOutput();
    // A write through the stream that did not pass here: its own error number is gone.
    if (std::ferror(stdout))
        noteFailure(EIO);
    // Some file systems report a failed write only when the file is closed; closing a
    // copy of the descriptor does that and leaves standard output open. A descriptor that
    // is not open is no failure unless something was written to it (noted above).
    const int copy = ::dup(::fileno(stdout));
    if (copy >= 0 && ::close(copy) != 0)
        noteFailure(errno);
    if (firstFailure == 0)
        return true;
    setLastFileError(firstFailure);
    return false;
}

} // namespace ZarvelPlatform
