#pragma once
// What every fuzz target shares: settings that keep the target away from the machine's own
// (an empty local-settings store, the shipped signature keys, UTC), and a scratch file
// that takes each input, since the code under test reads files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZarvelFuzz {

// Sets the environment once; call it from LLVMFuzzerInitialize.
void prepareEnvironment();

// Writes the input to a file named `name` in the target's scratch directory and returns its
// path.
std::string scratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

} // namespace ZarvelFuzz
