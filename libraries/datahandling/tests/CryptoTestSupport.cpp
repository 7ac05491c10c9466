/*
 * Gives the signature tests their byte fixtures, reference results from an installed openssl and a
 * temporary choice of key file. The openssl helpers find the program on PATH, feed it the data and
 * turn a missing program or a failed run into an empty result, which lets a test skip or fail. The
 * scoped classes share one process-wide variable, ZARVEL_SIGNATURE_KEYS: the constructor saves its
 * value and the destructor puts it back, so nested objects must end in reverse order, as local
 * variables do.
 */
#include "CryptoTestSupport.h"

#include "FileContents.h"
#include "ProcessRunner.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace ZarvelTest {

using ZarvelCorelib::Crypto::Bytes;

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    // Takes two digits at a time, so an odd last digit is dropped: "ABC" gives the one byte AB.
    for (std::size_t n = 0; n + 1 < hex.size(); n += 2)
        bytes.push_back(std::uint8_t(std::stoul(hex.substr(n, 2), nullptr, 16)));
    return bytes;
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty entry in PATH stands for the current directory.
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

std::optional<Bytes> opensslEncrypt(const std::string& cipher, const std::string& keyHex, const Bytes& input,
                                    const std::vector<std::string>& extraArguments) {
    std::string openssl = findOnPath("openssl");
    if (openssl.empty())
        return std::nullopt;
    std::vector<std::string> argv = {openssl, "enc"};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    // With -nopad the output is as long as the input, and an input that is not whole blocks makes
    // the command fail. ECB needs no start vector, so none is passed.
    argv.insert(argv.end(), {"-" + cipher, "-K", keyHex, "-nopad"});
    ProcessResult result = runProcess(argv, {}, "", std::string(input.begin(), input.end()), 30);
    if (result.exitCode != 0)
        return std::nullopt;
    return Bytes(result.out.begin(), result.out.end());
}

std::string opensslMd5(const std::string& data) {
    std::string openssl = findOnPath("openssl");
    if (openssl.empty())
        return "";
    ProcessResult result = runProcess({openssl, "dgst", "-md5", "-r"}, {}, "", data, 30);
    // With -r the digest comes first on the line, before the file name, so the first 32 characters
    // are the hex text.
    if (result.exitCode != 0 || result.out.size() < 32)
        return "";
    return result.out.substr(0, 32);
}

std::optional<std::vector<std::string>> opensslDesArguments() {
    // The FIPS 81 example block: "Now is t" under 0123456789ABCDEF.
    const Bytes plain = fromHex("4E6F772069732074");
    const Bytes expected = fromHex("3FA40E8A984D4815");
    // Tries plain openssl first. OpenSSL 3 keeps single DES in its legacy provider, and naming a
    // provider stops the default one from loading by itself, so both are named.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{},
          std::vector<std::string>{"-provider", "legacy", "-provider", "default"}}) {
        std::optional<Bytes> out = opensslEncrypt("des-ecb", "0123456789ABCDEF", plain, arguments);
        if (out && *out == expected)
            return arguments;
    }
    return std::nullopt;
}

ScopedKeyFile::ScopedKeyFile(const std::string& keyFileText) {
    directory_.emplace();
    path_ = *directory_ / "signature.keys";
    writeFile(path_, keyFileText);
    activate();
}

ScopedKeyFile::ScopedKeyFile(const ExistingFile& file) : path_(file.path) {
    activate();
}

void ScopedKeyFile::activate() {
    // The value is copied before setenv, which may make the pointer from getenv invalid.
    if (const char* value = std::getenv("ZARVEL_SIGNATURE_KEYS"))
        previous_ = value;
    setenv("ZARVEL_SIGNATURE_KEYS", path_.c_str(), 1);
}

// Member directory_ is destroyed after this body, so the variable no longer points into the
// directory when that goes.
ScopedKeyFile::~ScopedKeyFile() {
    if (previous_)
        setenv("ZARVEL_SIGNATURE_KEYS", previous_->c_str(), 1);
    else
        unsetenv("ZARVEL_SIGNATURE_KEYS");
}

ScopedNoKeyFile::ScopedNoKeyFile() {
    if (const char* value = std::getenv("ZARVEL_SIGNATURE_KEYS"))
        previous_ = value;
    unsetenv("ZARVEL_SIGNATURE_KEYS");
}

ScopedNoKeyFile::~ScopedNoKeyFile() {
    if (previous_)
        setenv("ZARVEL_SIGNATURE_KEYS", previous_->c_str(), 1);
}

const char* const testAesKey = "00067880F5E256C7C47EEF1BB4E86325E82DCEBCDFAD870F21490F3DAED05397";
const char* const testDesKey = "0123456789ABCDEF";
const char* const testLegacyKey = "133457799BBCDFF1";
const char* const testMd5Start = "0123456789ABCDEFFEDCBA9876543210";
const char* const testHshMultiplier = "00000100000001B3";

std::string testKeyFileText() {
    return std::string("aes-key = ") + testAesKey + "\ndes-key = " + testDesKey +
           "\nlegacy-key = " + testLegacyKey + "\nmd5-start = " + testMd5Start +
           "\nhsh-multiplier = " + testHshMultiplier + "\n";
}

} // namespace ZarvelTest
