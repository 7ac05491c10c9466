#pragma once
// What a framework program prints goes to standard output as it stands, flushed at once;
// a message that must reach the user also where standard output is not read goes to
// standard error, as a line.

#include "Exception.h"

#include <string>

namespace ZarvelCorelib {

void printToConsole(const std::string& text);
void printErrorLine(const std::string& text);

// An error as one line of text: its own text and those of the errors it wraps, joined by
// ": " (without class names and source records).
std::string errorLineText(const Exception& error);
// Prints `lead` and the error as one line on standard error, followed by ": " and the
// system's reason when a file step failed (FileError.h).
void printErrorLine(const std::string& lead, const Exception& error);

} // namespace ZarvelCorelib
