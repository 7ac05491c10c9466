#pragma once
// The content hash of the transfer protocol: h = h * 37 + b over the bytes, each byte read
// as a signed 8-bit number, modulo 2^64, starting from 0. The sending client offers it for
// every file and the collecting server checks it.

#include <cstddef>
#include <cstdint>

namespace Zarvel {

// The hash after `hash` has taken in the bytes; a file's hash is its bytes taken in from
// 0, in pieces of any size.
std::uint64_t updateContentHash(std::uint64_t hash, const char* data, std::size_t size);

// The hash of bytes A followed by bytes B, from the hash of A, the hash of B and the size
// of B: the parts of a file may be hashed apart.
std::uint64_t joinContentHashes(std::uint64_t first, std::uint64_t second, std::uint64_t secondSize);

} // namespace Zarvel
