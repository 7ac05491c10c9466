/*
 * Keeps a process-wide quit request in two atomics and sets signal dispositions through one
 * sigaction helper. A handler running asynchronously can post the request, while ordinary code
 * polls the flag and then reads the exit code. Nothing here clears the request once it is posted.
 */
#include "Signals.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace ZarvelPlatform {
namespace {

// Written by signal handlers, so both must be lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free, "the quit request must be signal-safe");
static_assert(std::atomic<bool>::is_always_lock_free, "the quit request must be signal-safe");

std::atomic<bool> quitPosted{false};
std::atomic<int> quitCode{0};

bool route(int signalNumber, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

bool installQuitSignalHandlers(SignalHandler handler) {
    bool ok = true;
    // Calling route before testing ok keeps one failure from skipping the signals after it.
    for (int signalNumber : {SIGABRT, SIGINT, SIGTERM})
        ok = route(signalNumber, handler) && ok;
    return route(SIGPIPE, SIG_IGN) && ok;
}

bool installHangupSignalHandler(SignalHandler handler) {
    return route(SIGHUP, handler);
}

bool ignoreFileSizeSignal() {
    return route(SIGXFSZ, SIG_IGN);
}

void postQuitRequest(int exitCode) {
    // The code is stored before the flag, so a reader that sees the flag set also finds a posted
    // code; a later post replaces it.
    quitCode.store(exitCode);
    quitPosted.store(true);
}

bool quitRequested() {
    return quitPosted.load();
}

int quitExitCode() {
    return quitCode.load();
}

int signalExitCode(int signalNumber) {
    return 128 + signalNumber;
}

std::string signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGABRT:
        return "SIGABRT";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signalNumber);
    }
}

} // namespace ZarvelPlatform
