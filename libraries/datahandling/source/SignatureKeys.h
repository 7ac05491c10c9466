#pragma once
// The settings of the data signature: the AES, DES and legacy keys, the own MD5 start
// words and the HSH multiplier. They come from a key file of lines "name = HEX" (blank
// lines and lines starting with "#" ignored) that must give each of the five names
// exactly once. Key values are never put into messages or logs.

#include "Aes.h"
#include "Exception.h"
#include "Md5.h"

#include <array>
#include <cstdint>
#include <string>

namespace ZarvelCorelib {
namespace Crypto {

class SignatureKeys {
public:
    ZARVEL_ERROR_CLASS(Load_NotConfigured);
    ZARVEL_ERROR_CLASS(Load_CannotRead);
    ZARVEL_ERROR_CLASS(Parse_InvalidLine);
    ZARVEL_ERROR_CLASS(Parse_UnknownName);
    ZARVEL_ERROR_CLASS(Parse_Duplicate);
    ZARVEL_ERROR_CLASS(Parse_InvalidHex);
    ZARVEL_ERROR_CLASS(Parse_WrongLength);
    ZARVEL_ERROR_CLASS(Parse_Missing);

    using AesKey = std::array<std::uint8_t, 32>;
    using DesKey = std::array<std::uint8_t, 8>;

    // Parses the text of a key file; fileName only names the file in error messages.
    static SignatureKeys parse(const std::string& text, const std::string& fileName);

    // Reads and parses a key file (a regular file).
    static SignatureKeys loadFile(const std::string& path);

    // The path of the key file in use: the local setting Resources\SignatureKeyFile, else
    // the environment variable ZARVEL_SIGNATURE_KEYS. Throws Load_NotConfigured when
    // neither is set or the setting cannot be read.
    static std::string keyFilePath();

    // The keys of the key file in use. A file is read once and kept for the life of the
    // process; it is read again only when the configured path changes. The path is worked
    // out once per run and again only when the environment variables it depends on, or the
    // settings this process writes, change.
    static const SignatureKeys& current();

    const AesKey& aesKey() const { return aesKey_; }
    // The AES key expanded for enciphering (on its first use).
    const Aes& aesCipher() const;
    const DesKey& desKey() const { return desKey_; }
    const DesKey& legacyKey() const { return legacyKey_; }
    const Md5::StartWords& md5Start() const { return md5Start_; }
    std::uint64_t hshMultiplier() const { return hshMultiplier_; }

private:
    SignatureKeys() = default;

    AesKey aesKey_{};
    mutable Aes aesCipher_;
    DesKey desKey_{};
    DesKey legacyKey_{};
    Md5::StartWords md5Start_{};
    std::uint64_t hshMultiplier_ = 0;
};

} // namespace Crypto
} // namespace ZarvelCorelib
