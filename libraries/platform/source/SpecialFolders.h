#pragma once
// Folders that the operating system names for programs.

#include <string>

namespace ZarvelPlatform {

// The folder for data shared by all users of the machine: ZARVEL_COMMON_DIR when set
// and not empty, else /var/lib/zarvel. Returned without a trailing '/'; not created.
std::string commonDataFolder();

} // namespace ZarvelPlatform
