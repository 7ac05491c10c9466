#include "ConsoleOutput.h"

#include <cstdio>

namespace ZarvelCorelib {

void printToConsole(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace ZarvelCorelib
