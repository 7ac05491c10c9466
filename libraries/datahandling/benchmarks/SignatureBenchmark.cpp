// Throughput of the data-log signature over a whole file, fed line by line the way the
// writer and the reader feed it. Not a test: run it by hand with a large file and compare
// with `md5sum` of the same file.
//
//   signature_benchmark FILE      (ZARVEL_SIGNATURE_KEYS must name a key file)

#include "Md5.h"
#include "Signature.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace ZarvelCorelib::Crypto;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* what, std::uint64_t bytes, double seconds) {
    std::printf("%-44s %8.3f s %9.1f MB/s\n", what, seconds, double(bytes) / 1e6 / seconds);
}

// Feeds every line of the file, with its line feed, into the given signatures.
std::uint64_t feedLines(const char* path, std::vector<Signature*> signatures) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    file.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
    std::uint64_t bytes = 0;
    std::string line;
    while (std::getline(file, line)) {
        line.push_back('\n');
        for (Signature* signature : signatures)
            signature->digest(line);
        bytes += line.size();
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    try {
        // Plain MD5 over the file in large blocks: the limit of the digest itself.
        Clock::time_point start = Clock::now();
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr) {
            std::fprintf(stderr, "cannot open %s\n", path);
            return 2;
        }
        Md5 md5;
        std::vector<char> block(1 << 20);
        std::uint64_t bytes = 0;
        for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file)) > 0; bytes += got)
            md5.update(block.data(), got);
        std::fclose(file);
        md5.finish();
        report("MD5 in 1 MiB blocks", bytes, secondsSince(start));

        // The writer: one signature, own start words, AES cipher step at the end.
        start = Clock::now();
        Signature writer(2, true);
        bytes = feedLines(path, {&writer});
        writer.signature(2, true);
        report("writer: lines into one signature + AES", bytes, secondsSince(start));

        // The reader: both start states, main and legacy forms.
        start = Clock::now();
        Signature own(2, true), standard(2, false);
        bytes = feedLines(path, {&own, &standard});
        own.signature(2, true);
        standard.signature(3, false);
        report("reader: lines into two signatures + AES/DES", bytes, secondsSince(start));

        // The cipher step alone.
        start = Clock::now();
        const int rounds = 10000;
        for (int n = 0; n < rounds; ++n)
            encrypt(Bytes(16, std::uint8_t(n)), 2);
        std::printf("%-44s %8.2f us each\n", "AES cipher step (frame, key expansion, 2 blocks)",
                    secondsSince(start) * 1e6 / rounds);
    } catch (const ZarvelCorelib::Exception& e) {
        std::fprintf(stderr, "%s\n", e.getMessage(true).c_str());
        return 2;
    }
    return 0;
}
