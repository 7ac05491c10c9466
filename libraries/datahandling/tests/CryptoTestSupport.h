#pragma once
// Helpers of the signature tests: hex fixtures, the openssl command as an independent
// reference, and key files for the signature settings.

#include "Crypto.h"
#include "TempDirectory.h"

#include <optional>
#include <string>

namespace ZarvelTest {

ZarvelCorelib::Crypto::Bytes fromHex(const std::string& hex);
ZarvelCorelib::Crypto::Bytes bytesOf(const std::string& text);

// Full path of a program found on PATH, "" when there is none.
std::string findOnPath(const std::string& name);

// Enciphers input with `openssl enc -<cipher> -K keyHex -nopad` (ECB, no padding);
// nothing when the command fails. extraArguments go before the cipher options.
std::optional<ZarvelCorelib::Crypto::Bytes>
opensslEncrypt(const std::string& cipher, const std::string& keyHex,
               const ZarvelCorelib::Crypto::Bytes& input,
               const std::vector<std::string>& extraArguments = {});

// `openssl dgst -md5` of data as lower-case hex, "" when the command fails.
std::string opensslMd5(const std::string& data);

// Arguments that make single DES available to `openssl enc` (empty when it needs none),
// or nothing when this openssl cannot run DES at all.
std::optional<std::vector<std::string>> opensslDesArguments();

// Points ZARVEL_SIGNATURE_KEYS at a key file with the given text (or, with a path of an
// existing file, at that file) for the life of the object, then restores the variable.
class ScopedKeyFile {
public:
    struct ExistingFile {
        std::string path;
    };
    explicit ScopedKeyFile(const std::string& keyFileText);
    explicit ScopedKeyFile(const ExistingFile& file);
    ~ScopedKeyFile();
    ScopedKeyFile(const ScopedKeyFile&) = delete;
    ScopedKeyFile& operator=(const ScopedKeyFile&) = delete;
    const std::string& path() const { return path_; }

private:
    void activate();

    std::optional<TempDirectory> directory_;
    std::string path_;
    std::optional<std::string> previous_;
};

// Removes ZARVEL_SIGNATURE_KEYS for the life of the object.
class ScopedNoKeyFile {
public:
    ScopedNoKeyFile();
    ~ScopedNoKeyFile();

private:
    std::optional<std::string> previous_;
};

// Test values of the signature settings (not the shipped defaults).
extern const char* const testAesKey;
extern const char* const testDesKey;
extern const char* const testLegacyKey;
extern const char* const testMd5Start;
extern const char* const testHshMultiplier;
std::string testKeyFileText();

} // namespace ZarvelTest
