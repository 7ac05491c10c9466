/*
 * Makes a uniquely named directory on construction and deletes the tree on destruction, so the
 * object must outlive every use of its path.
 */
#include "TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace ZarvelTest {

TempDirectory::TempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarvel-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("TempDirectory: mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // Make everything writable again first: tests may leave read-only directories behind.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Both calls below would follow a symbolic link and could change a directory outside the
        // tree. The permissions are added before the iterator enters the directory.
        if (!it->is_symlink(ignored) && it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

} // namespace ZarvelTest
