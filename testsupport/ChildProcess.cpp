#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZarvelTest {
namespace {

// The first byte of the child's report: the body ran cleanly, or it failed.
const char reportDone = 'D';
const char reportFailed = 'F';

struct Account {
    uid_t user;
    gid_t group;
};

// The account the child takes; "nobody" when the system knows it, else the usual ids.
Account unprivilegedAccount() {
    struct passwd* entry = getpwnam("nobody");
    if (entry != nullptr)
        return {entry->pw_uid, entry->pw_gid};
    return {65534, 65534};
}

void writeAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

// The child's side: prepare (which may throw), the body, and the report of both.
[[noreturn]] void runChild(int channel, const std::function<void()>& prepare,
                           const std::function<std::string()>& body) {
    std::string report;
    try {
        prepare();
        report = reportDone + body();
        if (::testing::Test::HasFailure())
            report =
                std::string(1, reportFailed) + "a check failed in the child process (see its output above)";
    } catch (const std::exception& error) {
        report = std::string(1, reportFailed) + "the child process threw: " + error.what();
    } catch (...) {
        report = std::string(1, reportFailed) + "the child process threw an exception of an unknown type";
    }
    writeAll(channel, report);
    ::close(channel);
    // No destructors or exit handlers of the copied test process run in the child.
    _exit(0);
}

std::string runInChild(const std::function<void()>& prepare, const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "cannot make a pipe for the child process: " << std::strerror(errno);
        return "";
    }
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot start the child process: " << std::strerror(errno);
        ::close(channel[0]);
        ::close(channel[1]);
        return "";
    }
    if (child == 0) {
        ::close(channel[0]);
        runChild(channel[1], prepare, body);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (;;) {
        ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) {
        ADD_FAILURE() << "the child process ended without a report"
                      << (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : "");
        return "";
    }
    if (report[0] != reportDone) {
        ADD_FAILURE() << report.substr(1);
        return "";
    }
    return report.substr(1);
}

} // namespace

std::string inChildProcess(const std::function<std::string()>& body) {
    return runInChild([] {}, body);
}

std::string inUnprivilegedChild(const std::string& handOver, const std::function<std::string()>& body) {
    const bool root = geteuid() == 0;
    const Account account = unprivilegedAccount();
    if (root && chown(handOver.c_str(), account.user, account.group) != 0) {
        ADD_FAILURE() << "cannot give " << handOver << " to the unprivileged user: " << std::strerror(errno);
        return "";
    }
    return runInChild(
        [&] {
            if (!root)
                return;
            if (setgroups(0, nullptr) != 0 || setgid(account.group) != 0 || setuid(account.user) != 0)
                throw std::runtime_error(std::string("cannot give up root: ") + std::strerror(errno));
        },
        body);
}

namespace {

// Runs body in a child in a mount namespace of its own, with an empty file system (the
// mount flags given) at each directory; `possible` tells whether that could be arranged.
std::string inChildWithMounts(const std::vector<std::string>& directories, unsigned long flags,
                              const std::function<std::string()>& body, bool& possible) {
    // The first byte of what the child returns: whether the directories could be covered.
    const std::string report = runInChild(
        [] {},
        [&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("N");
            for (const std::string& directory : directories)
                if (mount("tmpfs", directory.c_str(), "tmpfs", flags | MS_NOSUID | MS_NODEV, "size=64k") != 0)
                    return std::string("N");
            return "Y" + body();
        });
    possible = !report.empty() && report[0] == 'Y';
    return possible ? report.substr(1) : std::string();
}

} // namespace

std::string inChildWithReadOnlyDirectory(const std::string& directory,
                                         const std::function<std::string()>& body, bool& possible) {
    return inChildWithMounts({directory}, MS_RDONLY, body, possible);
}

std::string inChildWithFileSystemsAt(const std::vector<std::string>& directories,
                                     const std::function<std::string()>& body, bool& possible) {
    return inChildWithMounts(directories, 0, body, possible);
}

} // namespace ZarvelTest
