// The driver of a fuzz target outside libFuzzer: every regular file of each directory given,
// in name order, goes once through the target's LLVMFuzzerTestOneInput, as a fuzzing run
// starts with its corpus. A directory that is missing or holds no file fails the replay, so
// that it never passes on nothing; a sanitizer report ends it as it ends a fuzzing run.
//
//   <target> DIRECTORY...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The regular files of the directory, sorted; false when it cannot be listed.
bool inputFiles(const char* directory, std::vector<std::filesystem::path>& files) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (entries->is_regular_file(error))
            files.push_back(entries->path());
    }
    std::sort(files.begin(), files.end());
    return !error;
}

// Runs the file's bytes through the target, in a buffer of exactly their size as libFuzzer
// gives them (so that a read past the end is caught); false when the file cannot be read.
bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY...\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        if (!inputFiles(argv[i], files) || files.empty()) {
            std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
            return 1;
        }
        for (const std::filesystem::path& file : files) {
            std::printf("replaying %s\n", file.c_str());
            std::fflush(stdout);
            if (!replay(file)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
                return 1;
            }
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed\n", replayed);
    return 0;
}
