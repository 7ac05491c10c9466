#pragma once
// Helpers of the converter, loader and writer tests. Every test of this program runs with
// its own empty local-settings store, the zone UTC (TZ and ZARVEL_TZ) and the shipped
// signature key file.

#include "CmdParser.h"
#include "TempDirectory.h"

#include <string>
#include <vector>

namespace ZarvelTest {

// A command-line parser with the options of the source-file loader and the data-log
// writer, parsed from the arguments (the program name is added in front).
ZarvelCorelib::CmdParser parsedCommandLine(const std::vector<std::string>& arguments);

// A local-settings store of its own for one test (empty, or with
// "Resources\StartupLogDir" of the local machine set), the previous one restored after.
class ScopedSettingsStore {
public:
    ScopedSettingsStore();
    explicit ScopedSettingsStore(const std::string& startupLogDir);
    ~ScopedSettingsStore();
    ScopedSettingsStore(const ScopedSettingsStore&) = delete;
    ScopedSettingsStore& operator=(const ScopedSettingsStore&) = delete;

private:
    TempDirectory store_;
    std::string previous_;
};

// The process's working directory changed to `directory` for the life of the object (for
// records written by a run in one working directory and read by a run in another).
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& directory);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::string previous_;
};

} // namespace ZarvelTest
