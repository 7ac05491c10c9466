#pragma once
// The cipher step of the data signature: enciphering a finished digest under one of the
// cipher methods, the plaintext framing, the hex text and the method names.
//
// Cipher methods: 0 none, 1 DES (framed, block 8, DES key), 2 AES-256 (framed, block 16,
// AES key), 3 legacy (the first 16 bytes as two DES blocks under the legacy key, no
// framing). All ciphers run in ECB mode, one block at a time. The keys come from the
// signature key file (SignatureKeys).

#include "Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZarvelCorelib {
namespace Crypto {

class SignatureKeys;

using Bytes = std::vector<std::uint8_t>;

ZARVEL_ERROR_CLASS(Crypto_InvalidMethod);
ZARVEL_ERROR_CLASS(Crypto_InvalidInput);
ZARVEL_ERROR_CLASS(Crypto_OutOfMemory);

// Enciphers plain with cipherMethod 0 to 3. An empty plain is allowed only for method 0.
Bytes encrypt(const Bytes& plain, int cipherMethod);

// As encrypt for cipherMethod 1 to 3 and a plain that is not empty, under the given keys
// and into out, without taking memory; returns the number of bytes written. A plain of at
// most digestPlainLimit bytes (a signature's digest: 16 MD5 bytes or up to 20 HSH digits)
// gives at most digestCipherRoom bytes.
constexpr std::size_t digestPlainLimit = 32;
constexpr std::size_t digestCipherRoom = 80;
std::size_t encryptInto(const std::uint8_t* plain, std::size_t size, int cipherMethod,
                        const SignatureKeys& keys, std::uint8_t* out);

// Decimal length of the escaped text, "\n", the text with each NUL byte written as '\'
// and '0', then zero bytes up to a multiple of blockSize.
Bytes framePlaintext(const Bytes& text, std::size_t blockSize);

// Two upper-case hex digits per byte, high nibble first.
std::string toHex(const Bytes& bytes);
// The same digits appended to text.
void appendHex(const Bytes& bytes, std::string& text);
void appendHex(const std::uint8_t* bytes, std::size_t size, std::string& text);

// "NON", "DES", "AES"; "-ERROR-" for any other method (the legacy method included).
std::string cipherName(int method);

// "NON", "HSH", "MD5"; "-ERROR-" for any other method.
std::string digestName(int method);

} // namespace Crypto
} // namespace ZarvelCorelib
