#include "Crypto.h"

#include "Aes.h"
#include "Des.h"
#include "SignatureKeys.h"

#include <algorithm>
#include <new>
#include <string>

namespace ZarvelCorelib {
namespace Crypto {

namespace {

// An output buffer for a cipher result of the given size.
Bytes allocateOutput(std::size_t size) {
    try {
        return Bytes(size);
    } catch (const std::bad_alloc&) {
        throw Crypto_OutOfMemory(outOfMemoryTemplate, ZARVEL_LOGSRC);
    }
}

// The framed text (framePlaintext): its size, and the text written to frame (room for
// that size), returning the size.
std::size_t framedSize(const std::uint8_t* text, std::size_t size, std::size_t blockSize);
std::size_t frameInto(const std::uint8_t* text, std::size_t size, std::size_t blockSize, std::uint8_t* frame);

// What encryptInto writes for a plain of that size under cipherMethod 1 to 3.
std::size_t encryptedSize(const Bytes& plain, int cipherMethod) {
    if (cipherMethod == 3)
        return 2 * Des::blockSize;
    return framedSize(plain.data(), plain.size(), cipherMethod == 1 ? Des::blockSize : Aes::blockSize);
}

// Enciphers a plain that is not empty under cipherMethod 1 to 3 with the keys of the key
// file in use.
Bytes encipher(const Bytes& plain, int cipherMethod) {
    Bytes output = allocateOutput(encryptedSize(plain, cipherMethod));
    encryptInto(plain.data(), plain.size(), cipherMethod, SignatureKeys::current(), output.data());
    return output;
}

// The enciphering of one block after the other, in place.
template <typename Cipher>
void encryptBlocks(const Cipher& cipher, std::size_t blockSize, std::uint8_t* data, std::size_t size) {
    for (std::size_t offset = 0; offset < size; offset += blockSize)
        cipher.encryptBlock(data + offset, data + offset);
}

// The escaped size of a text: a NUL byte becomes two bytes (see frameInto).
std::size_t escapedSize(const std::uint8_t* text, std::size_t size) {
    return size + static_cast<std::size_t>(std::count(text, text + size, 0));
}

} // namespace

Bytes encrypt(const Bytes& plain, int cipherMethod) {
    if (cipherMethod < 0 || cipherMethod > 3)
        throw Crypto_InvalidMethod("", ZARVEL_LOGSRC);
    if (cipherMethod == 0)
        return plain;
    if (plain.empty())
        throw Crypto_InvalidInput("", ZARVEL_LOGSRC);
    return encipher(plain, cipherMethod);
}

std::size_t encryptInto(const std::uint8_t* plain, std::size_t size, int cipherMethod,
                        const SignatureKeys& keys, std::uint8_t* out) {
    if (cipherMethod == 3) {
        // Only ever given 16-byte MD5 results; a shorter input is filled up with zero bytes.
        const std::size_t taken = std::min(size, 2 * Des::blockSize);
        std::copy_n(plain, taken, out);
        std::fill(out + taken, out + 2 * Des::blockSize, 0);
        Des des;
        des.setEncryptKey(keys.legacyKey().data());
        encryptBlocks(des, Des::blockSize, out, 2 * Des::blockSize);
        return 2 * Des::blockSize;
    }
    if (cipherMethod == 1) {
        const std::size_t framed = frameInto(plain, size, Des::blockSize, out);
        Des des;
        des.setEncryptKey(keys.desKey().data());
        encryptBlocks(des, Des::blockSize, out, framed);
        return framed;
    }
    // The key file's keys keep the AES key expanded: it is not expanded again for each
    // signature.
    const std::size_t framed = frameInto(plain, size, Aes::blockSize, out);
    encryptBlocks(keys.aesCipher(), Aes::blockSize, out, framed);
    return framed;
}

Bytes framePlaintext(const Bytes& text, std::size_t blockSize) {
    Bytes frame(framedSize(text.data(), text.size(), blockSize));
    frameInto(text.data(), text.size(), blockSize, frame.data());
    return frame;
}

namespace {

// Decimal length of the escaped text, "\n", the text, then zero bytes up to a multiple of
// blockSize.
std::size_t framedSize(const std::uint8_t* text, std::size_t size, std::size_t blockSize) {
    const std::size_t escaped = escapedSize(text, size);
    std::size_t framed = std::to_string(escaped).size() + 1 + escaped;
    if (blockSize != 0 && framed % blockSize != 0)
        framed += blockSize - framed % blockSize;
    return framed;
}

// NUL and backslash are the escaped characters, '0' the only substitute: a NUL becomes
// '\' '0' and a backslash stays as it is (as StringTools::escapeChars with these
// characters escapes a text).
std::size_t frameInto(const std::uint8_t* text, std::size_t size, std::size_t blockSize,
                      std::uint8_t* frame) {
    const std::string head = std::to_string(escapedSize(text, size));
    std::uint8_t* at = std::copy(head.begin(), head.end(), frame);
    *at++ = '\n';
    for (std::size_t n = 0; n < size; ++n) {
        if (text[n] == 0) {
            *at++ = '\\';
            *at++ = '0';
        } else {
            *at++ = text[n];
        }
    }
    const std::size_t written = static_cast<std::size_t>(at - frame);
    const std::size_t padding =
        blockSize != 0 && written % blockSize != 0 ? blockSize - written % blockSize : 0;
    std::fill_n(at, padding, 0);
    return written + padding;
}

} // namespace

std::string toHex(const Bytes& bytes) {
    std::string hex;
    appendHex(bytes, hex);
    return hex;
}

void appendHex(const Bytes& bytes, std::string& text) {
    appendHex(bytes.data(), bytes.size(), text);
}

void appendHex(const std::uint8_t* bytes, std::size_t size, std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t at = text.size();
    text.resize(at + 2 * size);
    // Written through a pointer taken once: each write through the text would read its
    // storage again.
    char* out = &text[at];
    for (std::size_t n = 0; n < size; ++n) {
        const std::uint8_t byte = bytes[n];
        out[2 * n] = digits[byte >> 4];
        out[2 * n + 1] = digits[byte & 0x0f];
    }
}

std::string cipherName(int method) {
    switch (method) {
    case 0:
        return "NON";
    case 1:
        return "DES";
    case 2:
        return "AES";
    default:
        return "-ERROR-";
    }
}

std::string digestName(int method) {
    switch (method) {
    case 0:
        return "NON";
    case 1:
        return "HSH";
    case 2:
        return "MD5";
    default:
        return "-ERROR-";
    }
}

} // namespace Crypto
} // namespace ZarvelCorelib
