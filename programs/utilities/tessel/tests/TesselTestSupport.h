#pragma once
// Running the built tessel against a log directory in a scratch root.

#include "FileContents.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <map>
#include <string>
#include <vector>

namespace TesselTest {

using FileMap = std::map<std::string, std::string>; // name -> bytes

class Scratch {
public:
    Scratch();
    const std::string& root() const { return root_.path(); }
    // The log directory, ending in "/".
    const std::string& logs() const { return logs_; }
    void put(const FileMap& files) const;
    FileMap left() const;
    // `started` learns the process id while it runs.
    ZarvelTest::ProcessResult run(const std::vector<std::string>& arguments, const std::string& cwd = "",
                                  const std::function<void(int pid)>& started = nullptr) const;
    ZarvelTest::ProcessResult runAgainst(int port,
                                         const std::function<void(int pid)>& started = nullptr) const;
    const ZarvelTest::Environment& environment() const { return env_; }
    // The same run as a user without root's privileges: when the test runs as root, the
    // scratch root, its lock directory and each of `alsoHandOver` (paths under the root,
    // such as logs()) first go to the user "nobody", who then runs tessel.
    ZarvelTest::ProcessResult runUnprivileged(const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& alsoHandOver = {}) const;

private:
    ZarvelTest::TempDirectory root_;
    std::string logs_;
    ZarvelTest::Environment env_;
};

// A loopback port that nobody listens on.
int closedPort();

} // namespace TesselTest
