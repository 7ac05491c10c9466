#pragma once
// Standard output of the programs whose output is their result (the status dumps). They
// write it through the C library's stream; a write that fails is remembered with the
// system's reason, and finishing standard output at the end of the run tells whether
// everything written reached its file (not so on a full disk or /dev/full).

#include <cstdarg>

namespace ZarvelPlatform {

// printf onto standard output.
void printOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printOutputList(const char* format, std::va_list arguments);
// Writes what standard output holds in its buffer.
void flushOutput();
// Flushes standard output and checks its close (on a copy of the descriptor, so that it
// stays open): false when a write, the flush or the close failed (also a write made
// through the stream by other code); the reason of the first failure is then the last
// file error (FileError.h). Standard output that was closed before the program started
// and never written to is no failure.
bool finishOutput();

} // namespace ZarvelPlatform
