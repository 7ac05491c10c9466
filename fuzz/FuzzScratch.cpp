/*
 * Gives a fuzz target its environment and a private directory for its input files. The directory
 * is made by whichever call needs it first, normally prepareEnvironment(), and each scratchFile()
 * call then writes into it. An exit handler removes it with everything inside.
 */
#include "FuzzScratch.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace ZarvelFuzz {
namespace {

void removeScratchDirectory();

// A directory of this process under the temporary directory, made on first use and
// removed when the process ends.
const std::string& scratchDirectory() {
    static const std::string directory = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarvel-fuzz-XXXXXX";
        // mkdtemp replaces the X's in the string itself, so the pattern must be writable and
        // afterwards holds the real path.
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("cannot make a scratch directory");
        return pattern;
    }();
    // Registered after the path string is complete, so at exit the handler runs before that string
    // is destroyed and can still read it.
    static const bool removedAtExit = (std::atexit(removeScratchDirectory), true);
    (void)removedAtExit;
    return directory;
}

void removeScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory(), ignored);
}

} // namespace

void prepareEnvironment() {
    const std::string settings = scratchDirectory() + "/registry";
    setenv("ZARVEL_REGISTRY_ROOT", settings.c_str(), 1);
    unsetenv("ZARVEL_ENV");
    setenv("ZARVEL_SIGNATURE_KEYS", ZARVEL_FUZZ_SOURCE_DIR "/libraries/datahandling/keys/default.keys", 1);
    setenv("TZ", "UTC", 1);
    setenv("ZARVEL_TZ", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", 1);
    // Makes the C library take up the TZ value just set.
    tzset();
}

std::string scratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchDirectory() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Closing is checked too, since buffered bytes may fail to reach the disk only then. An empty
    // input passes, with zero bytes written.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        throw std::runtime_error("cannot write the scratch file " + path);
    return path;
}

} // namespace ZarvelFuzz
