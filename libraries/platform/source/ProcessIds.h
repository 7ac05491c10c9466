#pragma once
// Numbers that the operating system gives the running process and its threads.

#include <cstdint>

namespace ZarvelPlatform {

// The operating system's id of the calling thread (never 0).
std::uint32_t currentThreadId();

// The id of the running process.
std::uint32_t currentProcessId();

} // namespace ZarvelPlatform
