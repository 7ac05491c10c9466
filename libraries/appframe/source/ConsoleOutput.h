#pragma once
// What a framework program prints goes to standard output as it stands, flushed at once;
// a message that must reach the user also where standard output is not read goes to
// standard error, as a line.

#include <string>

namespace ZarvelCorelib {

void printToConsole(const std::string& text);
void printErrorLine(const std::string& text);

} // namespace ZarvelCorelib
