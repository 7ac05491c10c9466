#include "FileSteps.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace ZarvelPlatform {
namespace {

// The step to be killed at; 0 when the hook is off.
long long killStep() {
    const char* text = std::getenv("ZARVEL_TEST_KILL_AT_STEP");
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long long step = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && step > 0 ? step : 0;
}

} // namespace

void passFileStep() {
    static const long long limit = killStep();
    if (limit == 0)
        return;
    static std::atomic<long long> steps{0};
    if (++steps == limit)
        std::raise(SIGKILL);
}

} // namespace ZarvelPlatform
