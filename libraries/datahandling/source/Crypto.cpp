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
    // The key file's keys keep the AES key expanded: it is not expanded again for each
    // signature.
    const Aes& aes = SignatureKeys::current().aesCipher();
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
    // '\' '0' and a backslash stays as it is (as StringTools::escapeChars with these
    // characters escapes a text).
    const std::size_t escapedSize =
        text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), 0));
    const std::string head = std::to_string(escapedSize) + "\n";
    Bytes frame;
    frame.reserve(head.size() + escapedSize + blockSize);
    frame.insert(frame.end(), head.begin(), head.end());
    for (const std::uint8_t byte : text) {
        if (byte == 0) {
            frame.push_back('\\');
            frame.push_back('0');
        } else {
            frame.push_back(byte);
        }
    }
    if (blockSize != 0 && frame.size() % blockSize != 0)
        frame.resize(frame.size() + blockSize - frame.size() % blockSize, 0);
    return frame;
}

std::string toHex(const Bytes& bytes) {
    std::string hex;
    appendHex(bytes, hex);
    return hex;
}

void appendHex(const Bytes& bytes, std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::size_t at = text.size();
    text.resize(at + 2 * bytes.size());
    for (std::uint8_t byte : bytes) {
        text[at++] = digits[byte >> 4];
        text[at++] = digits[byte & 0x0f];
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
