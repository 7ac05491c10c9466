#pragma once
// Restores the process-wide maximum log level when a test that changed it ends.

#include "LogLevels.h"

class MaxLogLevelGuard {
public:
    MaxLogLevelGuard() : saved_(ZarvelCorelib::maxLogLevel()) {}
    ~MaxLogLevelGuard() { ZarvelCorelib::setMaxLogLevel(saved_); }
    MaxLogLevelGuard(const MaxLogLevelGuard&) = delete;
    MaxLogLevelGuard& operator=(const MaxLogLevelGuard&) = delete;

private:
    int saved_;
};
