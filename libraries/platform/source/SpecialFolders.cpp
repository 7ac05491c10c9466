/*
 * Takes a folder path from the environment or a fixed default and trims it: "/data//" becomes
 * "/data", "/" stays.
 */
#include "SpecialFolders.h"

#include <cstdlib>

namespace ZarvelPlatform {

std::string commonDataFolder() {
    const char* configured = std::getenv("ZARVEL_COMMON_DIR");
    std::string folder = (configured != nullptr && *configured != '\0') ? configured : "/var/lib/zarvel";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace ZarvelPlatform
