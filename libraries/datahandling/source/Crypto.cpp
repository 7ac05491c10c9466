#include "Crypto.h"

#include "Aes.h"
#include "Des.h"
#include "SignatureKeys.h"
#include "StringTools.h"

#include <algorithm>
#include <new>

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

Bytes encryptDes(const Bytes& plain) {
    Bytes frame = framePlaintext(plain, Des::blockSize);
    Des des;
    des.setEncryptKey(SignatureKeys::current().desKey().data());
    Bytes output = allocateOutput(frame.size());
    for (std::size_t offset = 0; offset < frame.size(); offset += Des::blockSize)
        des.encryptBlock(frame.data() + offset, output.data() + offset);
    return output;
}

Bytes encryptAes(const Bytes& plain) {
    Bytes frame = framePlaintext(plain, Aes::blockSize);
    const SignatureKeys::AesKey key = SignatureKeys::current().aesKey();
    Aes aes;
    aes.setEncryptKey(key.data(), 8 * key.size());
    Bytes output = allocateOutput(frame.size());
    for (std::size_t offset = 0; offset < frame.size(); offset += Aes::blockSize)
        aes.encryptBlock(frame.data() + offset, output.data() + offset);
    return output;
}

// Only ever given 16-byte MD5 results; a shorter input is filled up with zero bytes.
Bytes encryptLegacy(const Bytes& plain) {
    Des des;
    des.setEncryptKey(SignatureKeys::current().legacyKey().data());
    Bytes output(2 * Des::blockSize, 0);
    std::copy_n(plain.begin(), std::min(plain.size(), output.size()), output.begin());
    for (std::size_t offset = 0; offset < output.size(); offset += Des::blockSize)
        des.encryptBlock(output.data() + offset, output.data() + offset);
    return output;
}

} // namespace

Bytes encrypt(const Bytes& plain, int cipherMethod) {
    if (cipherMethod < 0 || cipherMethod > 3)
        throw Crypto_InvalidMethod("", ZARVEL_LOGSRC);
    if (cipherMethod == 0)
        return plain;
    if (plain.empty())
        throw Crypto_InvalidInput("", ZARVEL_LOGSRC);
    switch (cipherMethod) {
    case 1:
        return encryptDes(plain);
    case 2:
        return encryptAes(plain);
    default:
        return encryptLegacy(plain);
    }
}

Bytes framePlaintext(const Bytes& text, std::size_t blockSize) {
    // NUL and backslash are the escaped characters, '0' the only substitute: a NUL becomes
    // '\' '0' and a backslash stays as it is.
    const std::string escaped =
        StringTools::escapeChars(std::string(text.begin(), text.end()), std::string("\0\\", 2), "0", '\\');
    const std::string head = std::to_string(escaped.size()) + "\n";
    Bytes frame;
    frame.reserve(head.size() + escaped.size() + blockSize);
    frame.insert(frame.end(), head.begin(), head.end());
    frame.insert(frame.end(), escaped.begin(), escaped.end());
    if (blockSize != 0 && frame.size() % blockSize != 0)
        frame.resize(frame.size() + blockSize - frame.size() % blockSize, 0);
    return frame;
}

std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (std::uint8_t byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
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
