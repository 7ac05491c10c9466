#pragma once
// What a framework program prints goes to standard output as it stands, flushed at once.

#include <string>

namespace ZarvelCorelib {

void printToConsole(const std::string& text);

} // namespace ZarvelCorelib
