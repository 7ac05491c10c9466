#pragma once
// The local-settings store: a directory tree that stands in for the registry.
//
// Layout under the root directory (ZARVEL_REGISTRY_ROOT, else /var/lib/zarvel/registry):
//   <root>/<HIVE>/<key>/<key>/...        one directory per hive and per key
//   <root>/<HIVE>/<key>/@<value name>    one file per value
// Key and value names are matched without regard to case: they are stored lower-case
// and escaped (see escapeName) so that no name can reach outside its directory. Below the
// root no symbolic link is ever followed: every operation walks down from the root one
// directory at a time, and a link on the way reads as a key that does not exist. A value
// file holds the value's type number in decimal, a line feed and then the value's bytes.
// Values are replaced atomically (temporary file, fsync, rename).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZarvelPlatform {

// Registry value type numbers.
enum RegistryType : std::uint32_t {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiSz = 7,
};

enum class RegistryStatus {
    Ok,
    NotFound,     // no such hive, key or value
    AccessDenied, // the file system refused access
    OutOfMemory,
    Failed, // any other failure, including a malformed value file
};

struct RegistryValue {
    std::uint32_t type = RegNone;
    std::string data;
};

class RegistryStore {
public:
    // A store rooted at rootDirectory.
    explicit RegistryStore(std::string rootDirectory);

    // The store of this process: ZARVEL_REGISTRY_ROOT when set, else the system default.
    static RegistryStore fromEnvironment();
    static const char* defaultRoot() { return "/var/lib/zarvel/registry"; }

    // Whether a hive name is one of the store's hives (exact spelling).
    static bool isHive(const std::string& hive);

    // A key or value name as it is stored: lower-cased, every byte outside [a-z0-9_-. ]
    // written as "%" and two hex digits, and a leading "." escaped too, so that ".", ".."
    // and names of temporary files cannot arise.
    static std::string escapeName(const std::string& name);

    // Splits a key path at its backslashes; empty components are skipped.
    static std::vector<std::string> splitKeyPath(const std::string& keyPath);

    const std::string& root() const { return root_; }
    // After a call that did not answer Ok: the store's file or directory at which it failed
    // and why (the system's reason), such as "/var/lib/zarvel/registry/HKEY_LOCAL_MACHINE:
    // Permission denied"; "" when nothing in the file system failed.
    const std::string& failure() const { return failure_; }

    // Ok when the key exists.
    RegistryStatus openKey(const std::string& hive, const std::string& keyPath) const;
    // Creates the key and every key above it that is missing.
    RegistryStatus createKey(const std::string& hive, const std::string& keyPath) const;
    RegistryStatus readValue(const std::string& hive, const std::string& keyPath, const std::string& name,
                             RegistryValue& value) const;
    // Writes a value of an existing key.
    RegistryStatus writeValue(const std::string& hive, const std::string& keyPath, const std::string& name,
                              const RegistryValue& value) const;
    RegistryStatus deleteValue(const std::string& hive, const std::string& keyPath,
                               const std::string& name) const;
    // Deletes a key with all its values and sub-keys.
    RegistryStatus deleteKey(const std::string& hive, const std::string& keyPath) const;

private:
    // A file descriptor that is closed when it goes.
    class Descriptor;
    static constexpr std::size_t allLevels = static_cast<std::size_t>(-1);

    // Opens the directory of the hive and of the first `depth` components of the key
    // path (allLevels: the whole key) into `key`, walking down from the root one directory
    // at a time and never through a symbolic link.
    RegistryStatus openKeyDirectory(const std::string& hive, const std::string& keyPath, std::size_t depth,
                                    Descriptor& key) const;
    // The names of the directories from the root down to the key: the hive, then each
    // component of the key path as stored.
    static std::vector<std::string> directoryNames(const std::string& hive, const std::string& keyPath);
    static std::string valueFileName(const std::string& name);
    // The path of the directory of the hive and the first `depth` names of the key path.
    std::string directoryPath(const std::vector<std::string>& names, std::size_t depth) const;
    // Records the failure at the path, with the reason of the error number (or the text
    // given), and answers the status.
    RegistryStatus fail(const std::string& path, int error, RegistryStatus status) const;
    RegistryStatus fail(const std::string& path, int error) const;
    RegistryStatus fail(const std::string& path, const char* reason) const;

    std::string root_;
    mutable std::string failure_;
};

// The bytes of a stored value without the zero bytes at its end (texts are often stored
// with their terminating zero).
std::string withoutTrailingZeros(const std::string& bytes);

// The bytes of a multi-string value: each element followed by a zero byte, then one more
// zero byte. False, with nothing produced, when an element is empty or holds a zero byte,
// since such a list cannot be read back as written.
bool encodeMultiString(const std::vector<std::string>& elements, std::string& bytes);

// The elements of a multi-string value whose trailing zero bytes were removed: each zero
// byte ends an element, two zero bytes in a row end the list, and a non-empty rest is the
// last element.
std::vector<std::string> decodeMultiString(const std::string& bytes);

} // namespace ZarvelPlatform
