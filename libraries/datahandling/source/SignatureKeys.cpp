/*
 * Finds, reads and checks the signature key file and keeps its values as one set for the whole
 * process. current is the way in: it asks keyFilePath which file applies, has loadFile read it and
 * parse turn the text into keys, and stores the result in function statics. PathSources remembers
 * what the path was derived from, so that later calls can skip the lookup. Errors are thrown
 * before the stored set is replaced, so a failed reload leaves the earlier keys in place.
 */
#include "SignatureKeys.h"

#include "ConfTypes.h"
#include "FileError.h"
#include "FileSystem.h"
#include "StringTools.h"
#include "SystemBase.h"
#include "SystemQueryParam.h"
#include "WinRegistry.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace ZarvelCorelib {
namespace Crypto {

namespace {

const char* const environmentVariable = "ZARVEL_SIGNATURE_KEYS";
const char* const localSetting = "Resources\\SignatureKeyFile";

// The names a key file gives, with the number of hex digits of each value.
struct Entry {
    const char* name;
    // Two digits for each byte, so 64 digits stand for 32 bytes.
    std::size_t digits;
};
// The order is tied to the switch in parse, which selects the target by index and takes the last
// entry as its default. A new name needs its own case there and a place in the text of the
// unknown-name error.
const Entry entries[] = {
    {"aes-key", 64}, {"des-key", 16}, {"legacy-key", 16}, {"md5-start", 32}, {"hsh-multiplier", 16}};
const std::size_t entryCount = sizeof(entries) / sizeof(entries[0]);

// Gives -1 for anything but a hex digit; parse tests for this before bytesOf uses the values.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Expects an even number of valid hex digits, which parse has checked. "3F" becomes 3 * 16 + 15 =
// 63.
std::vector<std::uint8_t> bytesOf(const std::string& hex) {
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t n = 0; n < bytes.size(); ++n)
        bytes[n] = std::uint8_t(hexValue(hex[2 * n]) * 16 + hexValue(hex[2 * n + 1]));
    return bytes;
}

// Big-endian reading of size bytes at offset.
std::uint64_t numberOf(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t n = 0; n < size; ++n)
        value = (value << 8) | bytes[offset + n];
    return value;
}

} // namespace

// Stops at the first mistake with an exception, so a set is returned only when each name in the
// table was given exactly once with a value of the right length.
SignatureKeys SignatureKeys::parse(const std::string& text, const std::string& fileName) {
    SignatureKeys keys;
    bool given[entryCount] = {};
    std::istringstream lines(text);
    std::string line;
    for (unsigned lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        line = StringTools::trimmed(line, true);
        // A # starts a comment only at the beginning of a line; after a value it counts as part of
        // the value and fails the hex check.
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t equals = line.find('=');
        // Without an equals sign, substr takes the whole line, so this is valid even before the
        // check below. The value may be cut out only after that check.
        std::string name = StringTools::trimmed(line.substr(0, equals), true);
        if (equals == std::string::npos || name.empty())
            ZARVEL_THROW(Parse_InvalidLine,
                         "@signature-keys.parse.invalid-line{Signature key file \"%\", line %: "
                         "expected a line of the form name = HEX};",
                         fileName, lineNumber);
        std::size_t index = 0;
        while (index < entryCount && name != entries[index].name)
            ++index;
        // The unknown name is not shown: a mistyped line may hold key material.
        if (index == entryCount)
            ZARVEL_THROW(Parse_UnknownName,
                         "@signature-keys.parse.unknown-name{Signature key file \"%\", line %: unknown key "
                         "name (known names: aes-key, des-key, legacy-key, md5-start, hsh-multiplier)};",
                         fileName, lineNumber);
        const Entry& entry = entries[index];
        // A repeated name is refused even when its value is the same.
        if (given[index])
            ZARVEL_THROW(Parse_Duplicate,
                         "@signature-keys.parse.duplicate{Signature key file \"%\", line %: \"%\" is given "
                         "more than once};",
                         fileName, lineNumber, entry.name);
        std::string hex = StringTools::trimmed(line.substr(equals + 1), true);
        // An empty value passes this loop and is refused by the length check with 0 digits. The
        // messages give the name and the digit count, but not the value.
        for (char c : hex)
            if (hexValue(c) < 0)
                ZARVEL_THROW(Parse_InvalidHex,
                             "@signature-keys.parse.invalid-hex{Signature key file \"%\", line %: the value "
                             "of \"%\" is not a hexadecimal number};",
                             fileName, lineNumber, entry.name);
        if (hex.size() != entry.digits)
            ZARVEL_THROW(Parse_WrongLength,
                         "@signature-keys.parse.wrong-length{Signature key file \"%\", line %: the value of "
                         "\"%\" must have % hexadecimal digits, it has %};",
                         fileName, lineNumber, entry.name, unsigned(entry.digits), unsigned(hex.size()));
        std::vector<std::uint8_t> bytes = bytesOf(hex);
        // The copies write digits / 2 bytes without looking at the size of the target, so a length
        // in the table and the array it fills must change together.
        switch (index) {
        case 0:
            std::copy(bytes.begin(), bytes.end(), keys.aesKey_.begin());
            break;
        case 1:
            std::copy(bytes.begin(), bytes.end(), keys.desKey_.begin());
            break;
        case 2:
            std::copy(bytes.begin(), bytes.end(), keys.legacyKey_.begin());
            break;
        case 3:
            // Each group of eight digits is one start word as written: 01234567 gives 0x01234567,
            // with no byte swap.
            for (std::size_t word = 0; word < 4; ++word)
                keys.md5Start_[word] = std::uint32_t(numberOf(bytes, 4 * word, 4));
            break;
        default:
            keys.hshMultiplier_ = numberOf(bytes, 0, 8);
            break;
        }
        given[index] = true;
    }
    // The first missing name in table order is reported, so an empty file is refused for aes-key.
    for (std::size_t index = 0; index < entryCount; ++index)
        if (!given[index])
            ZARVEL_THROW(Parse_Missing,
                         "@signature-keys.parse.missing{Signature key file \"%\" does not give \"%\"};",
                         fileName, entries[index].name);
    return keys;
}

SignatureKeys SignatureKeys::loadFile(const std::string& path) {
    // The file is followed where a link leads (a key file may be linked), and must be a
    // regular file there; what keeps it from being read is said with the system's reason.
    ZarvelPlatform::FileStatus status;
    std::ifstream file;
    std::string reason;
    // Each failed check only sets the reason and leaves the file closed; the closed file then
    // leads to the single throw below.
    if (!ZarvelPlatform::targetStatus(path, status)) {
        reason = ZarvelPlatform::lastFileErrorText();
    } else if (status.kind == ZarvelPlatform::FileKind::Directory) {
        // Handled before opening, because some systems let a directory be opened and fail only
        // when it is read.
        reason = ZarvelPlatform::errorText(EISDIR);
    } else if (status.kind != ZarvelPlatform::FileKind::Regular) {
        reason = "not a regular file";
    } else {
        file.open(path, std::ios::binary);
        if (!file.is_open()) {
            ZarvelPlatform::setLastFileError();
            reason = ZarvelPlatform::lastFileErrorText();
        }
    }
    std::ostringstream text;
    if (file.is_open()) {
        // Inserting an empty file sets the fail bit of text, not of file, so it gets past the
        // check below and parse reports the missing names.
        text << file.rdbuf();
        if (file.bad()) {
            ZarvelPlatform::setLastFileError();
            reason = ZarvelPlatform::lastFileErrorText();
        }
    }
    if (!file.is_open() || file.bad())
        ZARVEL_THROW(Load_CannotRead,
                     "@signature-keys.load.cannot-read{Cannot read the signature key file \"%\": %};", path,
                     reason.empty() ? std::string("read error") : reason);
    return parse(text.str(), path);
}

std::string SignatureKeys::keyFilePath() {
    // The local setting comes first; the environment serves where it is not set.
    std::string hive, key, valueName;
    SystemBase::localLocation(SystemQueryParam(localSetting, ConfTypeLocalString, nullptr, false), hive, key,
                              valueName);
    // A setting that is absent or empty leads on to the environment variable. Any other error ends
    // the search with its cause attached, so an unreadable setting does not silently select a
    // different file.
    try {
        std::string fromSetting = WinRegistry::getString(hive, key, valueName);
        if (!fromSetting.empty())
            return fromSetting;
    } catch (const WinRegistry::Get_NotFound&) {
    } catch (const Exception& error) {
        throw Load_NotConfigured(ZARVEL_LOGSRC, error);
    }
    const char* fromEnvironment = std::getenv(environmentVariable);
    // A variable set to nothing counts as not set.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0')
        return fromEnvironment;
    ZARVEL_THROW(Load_NotConfigured,
                 "@signature-keys.load.not-configured{No signature key file is set (local setting "
                 "Resources\\SignatureKeyFile or environment variable ZARVEL_SIGNATURE_KEYS)};");
}

namespace {

// What the key file's path is worked out from, as far as this process can tell that it
// changed: the environment variables that name the file, the settings store and the key
// of the setting, and the writes this process made to the store.
struct PathSources {
    std::string keysVariable;
    std::string storeRoot;
    std::string environment;
    // Tells an unset variable from an empty one, as both are kept as an empty string in
    // environment.
    bool environmentSet = false;
    std::uint64_t settingWrites = 0;

    static PathSources now() {
        PathSources sources;
        sources.keysVariable = variable(environmentVariable);
        sources.storeRoot = variable("ZARVEL_REGISTRY_ROOT");
        sources.environmentSet = std::getenv("ZARVEL_ENV") != nullptr;
        sources.environment = variable("ZARVEL_ENV");
        sources.settingWrites = WinRegistry::writeCount();
        return sources;
    }
    static std::string variable(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    }
    // The same sources as now, looked at without copying them.
    bool unchanged() const {
        const char* environmentNow = std::getenv("ZARVEL_ENV");
        return same(keysVariable, std::getenv(environmentVariable)) &&
               same(storeRoot, std::getenv("ZARVEL_REGISTRY_ROOT")) &&
               environmentSet == (environmentNow != nullptr) && same(environment, environmentNow) &&
               settingWrites == WinRegistry::writeCount();
    }
    // Treats null as empty, in the same way as variable, so an unset source equals its kept copy.
    static bool same(const std::string& kept, const char* value) {
        return kept.compare(value != nullptr ? value : "") == 0;
    }
};

} // namespace

// Callers get a reference to one static object. A reload assigns into that object, so references
// handed out earlier then show the new keys.
const SignatureKeys& SignatureKeys::current() {
    static bool loaded = false;
    static std::string loadedPath;
    static SignatureKeys keys;
    // The path is worked out once per run (a lookup in the settings store each time would
    // cost more than the signature of a small file) and again only when its sources change.
    static bool resolved = false;
    static PathSources resolvedFrom;
    // The key file itself is not looked at here, so an edit under the same path has no effect on a
    // running process.
    if (resolved && resolvedFrom.unchanged())
        return keys;
    // Taken before the lookup, so that a change made during it shows up as a difference at the
    // next call.
    PathSources sources = PathSources::now();
    std::string path = keyFilePath();
    // A changed source need not mean a changed path: after a write to some other setting, the
    // lookup is repeated but the keys stay loaded.
    if (!loaded || path != loadedPath) {
        keys = loadFile(path);
        loadedPath = path;
        loaded = true;
    }
    // Reached only after success; if the lookup or the load throws, the old sources stay and the
    // next call that finds them changed tries again.
    resolvedFrom = std::move(sources);
    resolved = true;
    return keys;
}

const Aes& SignatureKeys::aesCipher() const {
    // Zero rounds means that no key has been set yet, so the round keys are computed at first use
    // and then kept. The key length is passed in bits.
    if (aesCipher_.rounds() == 0)
        aesCipher_.setEncryptKey(aesKey_.data(), 8 * aesKey_.size());
    return aesCipher_;
}

} // namespace Crypto
} // namespace ZarvelCorelib
