/*
 * Starts a program in a child process, feeds its input and gathers both outputs through three
 * pipes, then reports how it ended. The environment is worked out in the parent before the fork,
 * as the inherited variables changed by an Environment, and handed to execve. One poll loop serves
 * all the pipes until both outputs close or the deadline passes, and only then is the child
 * reaped. The other functions prepare what goes into such a run (command line, paths, isolated
 * environment) or turn its result into text and back.
 */
#include "ProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ZarvelTest {
namespace {

// Removals are applied before settings, so a name in both `unset` and `set` ends up set. An entry
// is split at its first '=', so "A=b=c" gives A the value "b=c"; an entry without '=' is dropped.
std::vector<std::string> buildEnvironment(const Environment& env) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& name : env.unset)
        merged.erase(name);
    for (const auto& [name, value] : env.set)
        merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers borrow the strings' own buffers, so the vector must outlive them and stay unchanged
// until execve. The closing null marks the end of the list for execve.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const Environment& env, const std::string& cwd,
                         const std::string& stdinText, int timeoutSeconds,
                         const std::function<void(int pid)>& started) {
    if (argv.empty())
        throw std::invalid_argument("runProcess: empty argument vector");
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the original descriptors out of the new program. Otherwise it would hold
    // the write end of its own input and never see that input end.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("runProcess: pipe: ") + strerror(errno));

    // All strings are built before the fork, so the child allocates nothing between fork and
    // execve.
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = buildEnvironment(env);
    auto argp = pointers(args);
    auto envp = pointers(envStrings);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("runProcess: fork: ") + strerror(errno));
    if (pid == 0) {
        // The copies dup2 makes don't inherit close-on-exec, so they stay open in the new program.
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The directory changes before execve, so a relative argv[0] is looked up from `cwd`. A
        // failure here, in setrlimit or in execve shows up as exit code 127.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        // An ignored signal stays ignored across execve, so the default is restored for the
        // program.
        signal(SIGPIPE, SIG_DFL);
        if (env.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(env.fileSizeLimit),
                               static_cast<rlim_t>(env.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    // While the parent held these write ends, its reads would never reach end of file and the loop
    // would run to the deadline.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (started)
        started(pid);

    ProcessResult result;
    size_t written = 0;
    int inFd = inPipe[1];
    if (stdinText.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A blocking write of a large input could stall while the child itself waits for its full
        // output pipe to be read.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            // Output read so far is kept.
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        int waitMs = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIdx = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIdx = n++;
        }
        if (inFd >= 0) {
            fds[n] = {inFd, POLLOUT, 0};
            inIdx = n++;
        }
        int rc = poll(fds, n, waitMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            break;
        auto drain = [&](int idx, int fd, std::string& into, bool& open) {
            // Any event leads to a read, a hang-up too: remaining bytes come first, then a read of
            // 0 closes the stream.
            if (idx < 0 || fds[idx].revents == 0)
                return;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                into.append(buffer, (size_t)got);
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                open = false;
        };
        drain(outIdx, outPipe[0], result.out, outOpen);
        drain(errIdx, errPipe[0], result.err, errOpen);
        if (inIdx >= 0 && fds[inIdx].revents != 0) {
            ssize_t put = write(inFd, stdinText.data() + written, stdinText.size() - written);
            if (put > 0)
                written += (size_t)put;
            // Any other error gives up the rest of the input by counting it as written, so the
            // pipe is closed below and the outputs are still read.
            if (put < 0 && errno != EAGAIN && errno != EINTR)
                written = stdinText.size();
            if (written >= stdinText.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Exit code 2, output "ab" and error "x" give "2\n2\nabx"; the length tells where the error text
// starts. The signal and the timeout flag are not carried.
std::string resultReport(const ProcessResult& result) {
    // The exit code, the length of standard output, and both outputs.
    return std::to_string(result.exitCode) + "\n" + std::to_string(result.out.size()) + "\n" + result.out +
           result.err;
}

ProcessResult resultFromReport(const std::string& report) {
    ProcessResult result;
    std::istringstream in(report);
    std::size_t outSize = 0;
    int exitCode = -1;
    if (!(in >> exitCode >> outSize) || in.get() != '\n')
        return result;
    result.exitCode = exitCode;
    const std::string rest = report.substr(static_cast<std::size_t>(in.tellg()));
    result.out = rest.substr(0, outSize);
    // substr throws for a start beyond the end, so a report cut short inside the output gives an
    // empty error text.
    result.err = rest.substr(std::min(outSize, rest.size()));
    return result;
}

// File and command travel as shell arguments, not script text, so they need no quoting. exec
// replaces the shell, so the exit status or signal is the command's own.
std::vector<std::string> withStandardOutputTo(const std::string& file, const std::vector<std::string>& argv) {
    // The file is the shell's first argument, the command the rest.
    std::vector<std::string> command = {"/bin/sh", "-c", "file=$1; shift; exec \"$@\" >\"$file\"", "sh",
                                        file};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

std::string programPath(const std::string& name) {
    return std::string(ZARVEL_TEST_BIN_DIR) + "/" + name;
}

std::string runtimeDirectory() {
    return ZARVEL_TEST_RUNTIME_DIR;
}

std::string sourceDirectory() {
    return ZARVEL_TEST_SOURCE_DIR;
}

Environment isolatedEnvironment(const std::string& root, const std::string& tz, const std::string& zarvelTz) {
    Environment env;
    // mkdir makes one level only, so `root` must exist already. Directories left from an earlier
    // call keep their contents.
    mkdir((root + "/registry").c_str(), 0755);
    mkdir((root + "/locks").c_str(), 0755);
    mkdir((root + "/common").c_str(), 0755);
    env.set["ZARVEL_REGISTRY_ROOT"] = root + "/registry";
    env.set["ZARVEL_LOCK_DIR"] = root + "/locks";
    env.set["ZARVEL_COMMON_DIR"] = root + "/common";
    env.set["TZ"] = tz;
    if (!zarvelTz.empty())
        env.set["ZARVEL_TZ"] = zarvelTz;
    else
        env.unset.push_back("ZARVEL_TZ");
    env.set["LD_LIBRARY_PATH"] = runtimeDirectory();
    env.unset.insert(env.unset.end(), {"ZARVEL_ENV", "ZARVEL_SIM_WIBUKEY", "ZARVEL_SIM_CODEMETER",
                                       "ZARVEL_SIM_CODEMETER_REPORT", "ZARVEL_SIM_VECTOR",
                                       "ZARVEL_SIM_IPV4_ADDRESSES", "ZARVEL_SIGNATURE_KEYS"});
    return env;
}

} // namespace ZarvelTest
