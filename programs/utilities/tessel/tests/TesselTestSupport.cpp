/*
 * Runs the built tessel as a process against a log directory inside a temporary root, and gathers
 * what the tests compare afterwards. A test fills the directory with put(), starts tessel through
 * one of the run methods, which come together in run(), and reads the remaining files with left().
 * BackgroundRun makes the same run on a second thread: start() comes first, signal() may follow,
 * and finish() joins the thread and hands over the result.
 */
#include "TesselTestSupport.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TesselTest {

Scratch::Scratch() : logs_(root_.path() + "/logs/"), env_(ZarvelTest::isolatedEnvironment(root_.path())) {
    mkdir(logs_.c_str(), 0755);
}

void Scratch::put(const FileMap& files) const {
    for (const auto& [name, bytes] : files)
        ZarvelTest::writeFile(logs_ + name, bytes);
}

FileMap Scratch::left() const {
    FileMap files;
    for (const std::string& name : ZarvelTest::listDirectory(logs_)) {
        struct stat st {};
        // lstat does not follow a link, so a link counts as "<special>" even when it leads to a
        // regular file. So does an entry that lstat cannot read, as st then stays zero.
        lstat((logs_ + name).c_str(), &st);
        files[name] = S_ISREG(st.st_mode) ? ZarvelTest::readFile(logs_ + name) : std::string("<special>");
    }
    return files;
}

ZarvelTest::ProcessResult Scratch::run(const std::vector<std::string>& arguments, const std::string& cwd,
                                       const std::function<void(int pid)>& started) const {
    std::vector<std::string> argv{ZarvelTest::programPath("tessel")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ZarvelTest::runProcess(argv, env_, cwd.empty() ? root_.path() : cwd, "", 60, started);
}

ZarvelTest::ProcessResult Scratch::runAgainst(int port, const std::function<void(int pid)>& started) const {
    return run({"-s", "127.0.0.1", "-p", std::to_string(port), "-l", logs_}, "", started);
}

ZarvelTest::ProcessResult Scratch::runUnprivileged(const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& alsoHandOver) const {
    if (geteuid() == 0) {
        const struct passwd* nobody = getpwnam("nobody");
        const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
        const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
        std::vector<std::string> handOver{root() + "/locks"};
        handOver.insert(handOver.end(), alsoHandOver.begin(), alsoHandOver.end());
        for (const std::string& path : handOver)
            EXPECT_EQ(lchown(path.c_str(), user, group), 0) << path;
    }
    return ZarvelTest::resultFromReport(
        ZarvelTest::inUnprivilegedChild(root(), [&] { return ZarvelTest::resultReport(run(arguments)); }));
}

int closedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0, so the system picks a free port, which getsockname reads back.
    bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<struct sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// The contents are the keys, so the servers must keep the bytes they receive. The same content
// accepted in two sessions counts 2.
std::map<std::string, int> acceptances(const std::vector<const ZarvelStandin::CollectorStandin*>& servers) {
    std::map<std::string, int> counts;
    for (const ZarvelStandin::CollectorStandin* server : servers)
        for (const ZarvelStandin::SessionRecord& session : server->sessions())
            for (const ZarvelStandin::ReceivedFile& file : session.files)
                if (file.answer == "OK")
                    ++counts[file.bytes];
    return counts;
}

// Destroying a thread that is still joinable would terminate the test program.
BackgroundRun::~BackgroundRun() {
    if (thread_.joinable())
        thread_.join();
}

// The thread uses scratch by reference, so scratch has to outlive it.
void BackgroundRun::start(const Scratch& scratch, int port) {
    thread_ = std::thread([this, &scratch, port] {
        result_ = scratch.runAgainst(port, [this](int started) {
            std::lock_guard<std::mutex> lock(mutex_);
            pid_ = started;
        });
    });
}

int BackgroundRun::pid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pid_;
}

void BackgroundRun::signal(int signal) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // kill with process id 0 would signal the test's own process group.
    if (pid_ > 0)
        kill(pid_, signal);
}

ZarvelTest::ProcessResult BackgroundRun::finish() {
    // result_ is written without the lock, so it may be read only after this join.
    thread_.join();
    return result_;
}

void Flag::raise() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag stays raised, so a wait that begins later returns at once.
    raised_ = true;
    changed_.notify_all();
}

bool Flag::waitFor(std::chrono::seconds time) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, time, [this] { return raised_; });
}

} // namespace TesselTest
