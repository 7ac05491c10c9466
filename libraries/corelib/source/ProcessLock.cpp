/*
 * Takes the named lock by repeated tries and counts how often this process has locked it. lock()
 * prepares the name, checks the owner and only then calls tryCreate, which keeps the handle on
 * success.
 */
#include "ProcessLock.h"

#include "NamedLock.h"
#include "ProcessIds.h"

#include <chrono>
#include <thread>

namespace ZarvelCorelib {
namespace {

void sleepTenMilliseconds() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

ProcessLock::ProcessLock(const std::string& name) : name_(name), prepared_(false), owner_(0), count_(0) {}

// Defined here because unique_ptr needs the complete NamedLock type to destroy the handle.
ProcessLock::~ProcessLock() = default;

bool ProcessLock::prepareName() {
    if (name_.empty())
        return false;
    // A second pass would turn the backslash of "Global\" into '_' and add the prefix again.
    if (prepared_)
        return true;
    for (char& c : name_) {
        if (c == '/' || c == ':' || c == '\\')
            c = '_';
    }
    name_ = "Global\\" + name_;
    prepared_ = true;
    return true;
}

int ProcessLock::tryCreate(std::uint32_t processId) {
    // The handle stays local until acquired, so a failed try leaves handle_, owner_ and count_
    // untouched.
    auto handle = std::make_unique<ZarvelPlatform::NamedLock>(name_);
    const ZarvelPlatform::NamedLock::Result result = handle->acquire();
    fallback_ = handle->fallbackNote();
    switch (result) {
    case ZarvelPlatform::NamedLock::Result::Acquired:
        handle_ = std::move(handle);
        ++count_;
        owner_ = processId;
        failure_.clear();
        return Created;
    case ZarvelPlatform::NamedLock::Result::AlreadyExists:
        failure_.clear();
        return AlreadyExists;
    default:
        failure_ = "\"" + handle->filePath() + "\": " + handle->failureReason();
        return CreateFailed;
    }
}

bool ProcessLock::lock(int timeoutMilliseconds) {
    // 25 ms gives 3 attempts and 0 gives one; -10 or less gives none.
    const int attempts = timeoutMilliseconds / 10 + 1;
    const std::uint32_t self = ZarvelPlatform::currentProcessId();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!prepareName()) {
            sleepTenMilliseconds();
            continue;
        }
        if (owner_ == self) {
            ++count_;
            return true;
        }
        if (tryCreate(self) == Created)
            return true;
        // Also sleeps after the last attempt, so a failing lock(0) still takes about 10 ms.
        sleepTenMilliseconds();
    }
    return false;
}

} // namespace ZarvelCorelib
