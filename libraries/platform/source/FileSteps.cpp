/*
 * Counts file steps and makes a chosen one kill the process or fail. The two step numbers and the
 * error are read from the environment when the globals are initialised and again by
 * restartFileSteps, and 0 means not set. passFileStep compares the shared atomic counter with
 * them, so steps of all threads are numbered in one sequence.
 */
#include "FileSteps.h"

#include "FileError.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace ZarvelPlatform {
namespace {

// A step number from the start of the text; 0 when there is none. `end` is where it ends.
long long stepNumber(const char* text, const char*& end) {
    char* stop = nullptr;
    const long long step = std::strtoll(text, &stop, 10);
    end = stop;
    return stop != text && step > 0 ? step : 0;
}

// The number must be the whole text: "12" gives 12, while "12x", "0" and "-3" give 0 and leave the
// hook off.
long long killStepFromEnvironment() {
    const char* text = std::getenv("ZARVEL_TEST_KILL_AT_STEP");
    if (text == nullptr)
        return 0;
    const char* end = nullptr;
    const long long step = stepNumber(text, end);
    return *end == '\0' ? step : 0;
}

// The errors a test is most likely to name; any other is given as its number.
int errorByName(const char* name) {
    static const struct {
        const char* name;
        int code;
    } known[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES}, {"EPERM", EPERM},
                 {"EROFS", EROFS},   {"EDQUOT", EDQUOT}, {"EEXIST", EEXIST}, {"ENOENT", ENOENT},
                 {"EXDEV", EXDEV},   {"EINVAL", EINVAL}, {"EFBIG", EFBIG},   {"EBUSY", EBUSY}};
    for (const auto& entry : known)
        if (std::strcmp(entry.name, name) == 0)
            return entry.code;
    char* end = nullptr;
    const long code = std::strtol(name, &end, 10);
    return end != name && *end == '\0' && code > 0 && code < 4096 ? static_cast<int>(code) : 0;
}

struct FailStep {
    long long step = 0;
    int error = ENOSPC;
};

FailStep failStepFromEnvironment() {
    FailStep fail;
    const char* text = std::getenv("ZARVEL_TEST_FAIL_AT_STEP");
    if (text == nullptr)
        return fail;
    const char* end = nullptr;
    const long long step = stepNumber(text, end);
    // "3:EIO" fails step 3 with EIO and "3" alone uses ENOSPC. For "3:" or an unknown name
    // errorByName gives 0, which turns the hook off below.
    if (*end == ':')
        fail.error = errorByName(end + 1);
    else if (*end != '\0')
        return fail;
    fail.step = fail.error != 0 ? step : 0;
    return fail;
}

std::atomic<long long> killStep{killStepFromEnvironment()};
std::atomic<long long> failStep{failStepFromEnvironment().step};
std::atomic<int> failError{failStepFromEnvironment().error};
std::atomic<long long> steps{0};

} // namespace

bool passFileStep() {
    if (killStep == 0 && failStep == 0)
        return true;
    // The increment is atomic, so no two threads get the same number and at most one call matches
    // until the count restarts.
    const long long step = ++steps;
    if (step == killStep)
        std::raise(SIGKILL);
    if (step != failStep)
        return true;
    errno = failError;
    setLastFileError(failError);
    return false;
}

void restartFileSteps() {
    const FailStep fail = failStepFromEnvironment();
    killStep = killStepFromEnvironment();
    failStep = fail.step;
    failError = fail.error;
    steps = 0;
}

} // namespace ZarvelPlatform
