#pragma once
// Running the built tessel against a log directory in a scratch root.

#include "CollectorStandin.h"
#include "FileContents.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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

// How often the server accepted ("OK" to the data) each content, over every session.
std::map<std::string, int> acceptances(const std::vector<const ZarvelStandin::CollectorStandin*>& servers);

// tessel run against a server in a thread of its own, so that the test can signal the
// process while it runs (from the server's hooks as well).
class BackgroundRun {
public:
    BackgroundRun() = default;
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;
    void start(const Scratch& scratch, int port);
    // The process id; 0 until it is known.
    int pid() const;
    // Sends the signal to the process, once its id is known.
    void signal(int signal) const;
    // Waits for the run's end.
    ZarvelTest::ProcessResult finish();

private:
    mutable std::mutex mutex_;
    int pid_ = 0;
    std::thread thread_;
    ZarvelTest::ProcessResult result_;
};

// A flag that one thread (a server's hook) raises and another waits for.
class Flag {
public:
    void raise();
    // Whether it was raised within the time.
    bool waitFor(std::chrono::seconds time);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

} // namespace TesselTest
