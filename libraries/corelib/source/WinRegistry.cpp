/*
 * Stores and fetches typed settings by root name, key path and value name, and turns each failure
 * status of the store into a thrown error. set and get carry all the traffic: they check the root
 * name, redirect the key path and open a store for that one call, while the string and
 * multi-string forms only convert data before or after them. The state shared between calls is a
 * process-wide write counter, which set raises and writeCount reports.
 */
#include "WinRegistry.h"

#include "FileTools.h"
#include "RegistryStore.h"
#include "StringTools.h"

#include <atomic>
#include <new>
#include <vector>

namespace ZarvelCorelib {
namespace WinRegistry {

using ZarvelPlatform::RegistryStatus;
using ZarvelPlatform::RegistryStore;
using ZarvelPlatform::RegistryValue;

namespace {

// Starts at zero in each process, so a value has meaning only when compared with one taken earlier
// in the same run.
std::atomic<std::uint64_t> writes{0};

// Where the store failed and why, after the text of the error.
std::string storeFailure(const RegistryStore& store) {
    // The separator travels with the reason, so a message whose store gives no reason ends right
    // after the quoted names.
    return store.failure().empty() ? std::string() : ": " + store.failure();
}

// Raises the error of a failed key creation or value write.
void raiseSetFailure(const RegistryStore& store, RegistryStatus status, const std::string& first,
                     const std::string& second) {
    // Each branch has to leave by throwing: the cases have no break, and set would go on to its
    // next step if this returned. The default also takes Ok, so callers test for Ok first.
    switch (status) {
    case RegistryStatus::AccessDenied:
        ZARVEL_THROW(Set_AccessDenied,
                     "@winregistry.set.access-denied{Access denied when trying to set \"%\"->\"%\"%};", first,
                     second, storeFailure(store));
    case RegistryStatus::OutOfMemory:
        ZARVEL_THROW(Set_OutOfMemory, outOfMemoryTemplate);
    default:
        ZARVEL_THROW(Set_UnknownError,
                     "@winregistry.set.unknown-error{Unknown error when trying to set \"%\"->\"%\"%};", first,
                     second, storeFailure(store));
    }
}

} // namespace

// Built on the first call, so it is ready even for code that runs while other static objects are
// still being set up.
const std::string& redirectionPrefix() {
    static const std::string prefix = "SOFTWARE\\Zarvel\\Resources";
    return prefix;
}

std::string redirectPath(const std::string& keyPath) {
    std::string path = keyPath;
    StringTools::replaceChar(path, '/', '\\');
    std::string replacement;
    // Slashes are converted first so that both spellings match: with ZARVEL_ENV set to Test,
    // SOFTWARE/Zarvel/Resources/Ui becomes Test\Ui. A path shorter than the prefix just compares
    // unequal, and the variable is looked up only after a match.
    if (path.compare(0, redirectionPrefix().size(), redirectionPrefix()) == 0 &&
        FileTools::getEnv("ZARVEL_ENV", replacement))
        return replacement + path.substr(redirectionPrefix().size());
    return path;
}

void set(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
         std::uint32_t type, const void* data, std::size_t size, bool) {
    // Checked ahead of the counter, so a bad root name leaves the count as it was.
    if (!RegistryStore::isHive(rootName))
        ZARVEL_THROW(Set_BadArguments, "@winregistry.set.bad-arguments{Invalid argument \"%\"};", rootName);
    // Counted before the write: a write that fails half-way may still have changed the store.
    writes.fetch_add(1);
    std::string path = redirectPath(keyPath);
    RegistryStore store = RegistryStore::fromEnvironment();
    // The key must exist before the value is written. A failure here is reported with the
    // redirected path, whereas a failed value write below names the path the caller gave.
    RegistryStatus status = store.createKey(rootName, path);
    if (status != RegistryStatus::Ok)
        raiseSetFailure(store, status, rootName, path);
    RegistryValue value;
    // Copying the caller's bytes can run out of memory; that is reported with the same error type
    // as a store that does.
    try {
        value.type = type;
        value.data.assign(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Set_OutOfMemory, outOfMemoryTemplate);
    }
    status = store.writeValue(rootName, path, valueName, value);
    if (status != RegistryStatus::Ok)
        raiseSetFailure(store, status, rootName + "\\" + keyPath, valueName);
}

void setString(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
               const std::string& text, bool view64) {
    set(rootName, keyPath, valueName, typeString, text.data(), text.size(), view64);
}

void setMultiString(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
                    const std::list<std::string>& elements, bool view64) {
    // The elements "a" and "bc" become six bytes: a, zero, b, c, zero, zero. A refused list never
    // reaches set, so the write counter stays unchanged too.
    std::string bytes;
    if (!ZarvelPlatform::encodeMultiString(std::vector<std::string>(elements.begin(), elements.end()), bytes))
        ZARVEL_THROW(Set_BadArguments, "@winregistry.set.bad-arguments{Invalid argument \"%\"};", valueName);
    set(rootName, keyPath, valueName, typeMultiString, bytes.data(), bytes.size(), view64);
}

std::string get(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
                std::uint32_t type, bool) {
    if (!RegistryStore::isHive(rootName))
        ZARVEL_THROW(Get_BadArguments, "@winregistry.get.bad-arguments{Invalid argument \"%\"};", rootName);
    // The same redirection as in set, so a value is looked up under the key it was written to.
    std::string path = redirectPath(keyPath);
    RegistryStore store = RegistryStore::fromEnvironment();
    // Opening the key separately lets a missing key and a missing value, both Get_NotFound, be
    // told apart by their text: the first names root and path, the second names the full key and
    // the value.
    switch (store.openKey(rootName, path)) {
    case RegistryStatus::Ok:
        break;
    case RegistryStatus::AccessDenied:
        ZARVEL_THROW(Get_AccessDenied,
                     "@winregistry.get.access-denied{Access denied when trying to get \"%\"->\"%\"%};",
                     rootName, path, storeFailure(store));
    case RegistryStatus::NotFound:
        ZARVEL_THROW(Get_NotFound, "@winregistry.get.not-found{Could not find registry key \"%\"->\"%\"};",
                     rootName, path);
    case RegistryStatus::OutOfMemory:
        ZARVEL_THROW(Get_OutOfMemory, outOfMemoryTemplate);
    default:
        ZARVEL_THROW(Get_UnknownError,
                     "@winregistry.get.unknown-error{Unknown error when trying to get \"%\"->\"%\"%};",
                     rootName, path, storeFailure(store));
    }
    const std::string keyName = rootName + "\\" + keyPath;
    RegistryValue value;
    RegistryStatus status = store.readValue(rootName, path, valueName, value);
    if (status == RegistryStatus::OutOfMemory)
        ZARVEL_THROW(Get_OutOfMemory, outOfMemoryTemplate);
    // A value file the process may not read is no missing value; one that cannot be read
    // as a value reads as missing.
    if (status == RegistryStatus::AccessDenied)
        ZARVEL_THROW(Get_AccessDenied,
                     "@winregistry.get.access-denied{Access denied when trying to get \"%\"->\"%\"%};",
                     keyName, valueName, storeFailure(store));
    if (status != RegistryStatus::Ok)
        ZARVEL_THROW(Get_NotFound, "@winregistry.get.not-found{Could not find registry key \"%\"->\"%\"};",
                     keyName, valueName);
    // Types must match exactly: a value stored by setString as type 1 and read by getMultiString,
    // which asks for type 7, raises Get_WrongType.
    if (value.type != type)
        ZARVEL_THROW(
            Get_WrongType,
            "@winregistry.get.wrong-type{Cannot get \"%\"->\"%\" of type % because the actual type is %};",
            keyName, valueName, static_cast<unsigned int>(type), static_cast<unsigned int>(value.type));
    // Applies to every type, so zero bytes at the end of a stored text do not come back.
    return ZarvelPlatform::withoutTrailingZeros(value.data);
}

std::string getString(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
                      bool view64) {
    return get(rootName, keyPath, valueName, typeString, view64);
}

std::list<std::string> getMultiString(const std::string& rootName, const std::string& keyPath,
                                      const std::string& valueName, bool view64) {
    // get has already removed the closing zero bytes, so the stored form of "a" and "bc" arrives
    // as a, zero, b, c, and the decoder has to accept a last element without a terminator.
    std::vector<std::string> elements =
        ZarvelPlatform::decodeMultiString(get(rootName, keyPath, valueName, typeMultiString, view64));
    return std::list<std::string>(elements.begin(), elements.end());
}

// Covers calls of set in this process alone, including those that failed after the root name was
// accepted. A changed count therefore means that a setting may differ, not that it does.
std::uint64_t writeCount() {
    return writes.load();
}

} // namespace WinRegistry
} // namespace ZarvelCorelib
