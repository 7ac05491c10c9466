// Throughput of tessel against the collecting-server stand-in on loopback: 10,000 small
// files in one run, side by side with md5sum over the same files, then one file of 1 GiB,
// side by side with a raw loopback copy of the same file (read in 1 MiB blocks, sent over
// TCP to a reader that drops the bytes). Prints files per second and MB/s.
//
//   tessel-bench [work directory]   (default: a fresh directory under /tmp)

#include "CollectorStandin.h"
#include "ProcessRunner.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ZarvelStandin;

namespace {

// Fills the file with a repeatable pattern: byte i of a block is (i * 131 + seed) & 0xFF, so seed
// 7 starts 7, 138, 13. Only the low byte of the seed counts, so seeds 0 and 256 give equal
// contents. Files beyond 1 MiB repeat the block.
void writeBytes(const std::string& path, std::size_t size, unsigned seed) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131 + seed) & 0xFF);
    for (std::size_t done = 0; done < size;) {
        std::size_t n = std::min(block.size(), size - done);
        // A short write counts as a failure, because a smaller file would falsify the rates.
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n))
            std::abort();
        done += n;
    }
    close(fd);
}

// Seconds for copying the file over a loopback TCP connection without any protocol.
double rawLoopbackCopy(const std::string& path) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address still has port 0, so the system picks a free one at bind. getsockname then puts
    // it into address, which the sender's connect uses.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    // The socket already listens, so the connect below can succeed even before this thread reaches
    // accept.
    std::thread reader([listener] {
        int connection = accept(listener, nullptr, nullptr);
        std::vector<char> block(1 << 20);
        while (read(connection, block.data(), block.size()) > 0) {
        }
        close(connection);
    });
    auto start = std::chrono::steady_clock::now();
    int file = open(path.c_str(), O_RDONLY);
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    if (file < 0 || sender < 0 || connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::abort();
    std::vector<char> block(1 << 20);
    for (ssize_t got; (got = read(file, block.data(), block.size())) > 0;) {
        // A socket may take only part of a block, so the rest is offered again from where the last
        // write stopped.
        for (ssize_t sent = 0; sent < got;) {
            ssize_t n = write(sender, block.data() + sent, static_cast<std::size_t>(got - sent));
            if (n <= 0)
                std::abort();
            sent += n;
        }
    }
    // This close ends the reader's loop with a read of 0. It has to come before the join, which
    // would otherwise wait forever.
    close(sender);
    close(file);
    reader.join();
    close(listener);
    // The time is taken after the join, so it covers the reader draining the last bytes, not just
    // the sender handing them over.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds for md5sum over the data files of the directory, each read once.
double md5sumSeconds(const std::string& directory) {
    // The shell expands the pattern after the cd, so the 10,000 names carry no directory prefix:
    // 19 bytes each with the terminator, about 190 kB of arguments.
    const std::string command = "cd '" + directory + "' && md5sum -- *.data > /dev/null";
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench run failed: %s\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times one run of tessel and ends the benchmark if the run did not deliver. sessionsBefore is the
// number of sessions the server has already had, so the wait is for exactly one more, and the last
// session in the list is taken as this run's.
double runTessel(const std::string& root, const std::string& logs, int port, std::size_t expectedFiles,
                 CollectorStandin& server, std::size_t sessionsBefore) {
    auto env = ZarvelTest::isolatedEnvironment(root);
    auto start = std::chrono::steady_clock::now();
    auto result = ZarvelTest::runProcess(
        {ZarvelTest::programPath("tessel"), "-s", "127.0.0.1", "-p", std::to_string(port), "-l", logs}, env,
        root, "", 1800);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    server.waitForSessions(sessionsBefore + 1, 10000);
    auto sessions = server.sessions();
    std::size_t received = sessions.empty() ? 0 : sessions.back().files.size();
    bool allOk = true;
    for (const auto& file : sessions.back().files)
        allOk = allOk && file.hashMatches && file.answer == "OK";
    // A rate is printed only for a complete run: exit code 0, the exact number of files, and for
    // each a matching hash and the answer OK.
    if (result.exitCode != 0 || received != expectedFiles || !allOk) {
        std::fprintf(stderr, "bench run failed: exit %d, %zu of %zu files, output:\n%s\n", result.exitCode,
                     received, expectedFiles, result.out.c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/tessel-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so pattern must be a writable array. root
    // copies the result.
    std::string root = argc > 1 ? argv[1] : mkdtemp(pattern);
    std::string small = root + "/small/", large = root + "/large/";
    mkdir(small.c_str(), 0755);
    mkdir(large.c_str(), 0755);

    Behaviour behaviour;
    behaviour.keepBytes = false;
    CollectorStandin server(behaviour);

    const std::size_t smallCount = 10000, smallSize = 2048;
    for (std::size_t i = 0; i < smallCount; ++i) {
        char name[64];
        // Number 42 gives host-00042-01.data, and the ending is what md5sum's pattern selects.
        std::snprintf(name, sizeof name, "host-%05zu-01.data", i);
        writeBytes(small + name, smallSize, static_cast<unsigned>(i));
    }
    double md5Seconds = md5sumSeconds(small);
    double smallSeconds = runTessel(root, small, server.port(), smallCount, server, 0);
    // MB means 1e6 bytes: the small files make 20.48 MB, so 2 s would print 5000 files/s and 10.2
    // MB/s. The last figure is a ratio of times, where above 1 means slower than md5sum.
    std::printf("%zu files of %zu bytes: %.2f s, %.0f files/s, %.1f MB/s; md5sum over the same files %.2f s, "
                "%.0f files/s; tessel at %.1f times md5sum\n",
                smallCount, smallSize, smallSeconds, smallCount / smallSeconds,
                smallCount * smallSize / 1e6 / smallSeconds, md5Seconds, smallCount / md5Seconds,
                smallSeconds / md5Seconds);

    const std::size_t largeSize = std::size_t(1) << 30;
    writeBytes(large + "big-01.data", largeSize, 7);
    double rawSeconds = rawLoopbackCopy(large + "big-01.data");
    // The small run was the server's first session, hence the 1.
    double largeSeconds = runTessel(root, large, server.port(), 1, server, 1);
    // Here the ratio is turned round, raw time over tessel's: 1.00 s against 1.25 s prints 0.80,
    // the share of the raw speed reached.
    std::printf(
        "1 file of %zu bytes: %.2f s, %.1f MB/s; raw loopback copy %.2f s, %.1f MB/s; tessel at %.2f of "
        "the raw copy\n",
        largeSize, largeSeconds, largeSize / 1e6 / largeSeconds, rawSeconds, largeSize / 1e6 / rawSeconds,
        rawSeconds / largeSeconds);
    server.stop();
    std::string cleanup = "rm -rf '" + root + "'";
    // Only a directory made by this run is removed. One given on the command line stays, including
    // its 1 GiB file.
    if (argc <= 1 && std::system(cleanup.c_str()) != 0)
        return 1;
    return 0;
}
