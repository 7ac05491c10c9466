#pragma once
// Access to the local-settings store (the registry stand-in) by root-key name, with typed
// errors in place of error codes. Every key path first passes through redirectPath, which
// lets ZARVEL_ENV move the suite's resource settings to another key.

#include "Exception.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace ZarvelCorelib {
namespace WinRegistry {

ZARVEL_ERROR_CLASS(Set_BadArguments);
ZARVEL_ERROR_CLASS(Set_AccessDenied);
ZARVEL_ERROR_CLASS(Set_OutOfMemory);
ZARVEL_ERROR_CLASS(Set_UnknownError);
ZARVEL_ERROR_CLASS(Get_BadArguments);
ZARVEL_ERROR_CLASS(Get_AccessDenied);
ZARVEL_ERROR_CLASS(Get_NotFound);
ZARVEL_ERROR_CLASS(Get_OutOfMemory);
ZARVEL_ERROR_CLASS(Get_UnknownError);
ZARVEL_ERROR_CLASS(Get_WrongType);

// Value type numbers used by the suite.
const std::uint32_t typeString = 1;      // REG_SZ
const std::uint32_t typeMultiString = 7; // REG_MULTI_SZ

// The prefix that ZARVEL_ENV replaces.
const std::string& redirectionPrefix();

// Slashes become backslashes; a path that begins with the prefix (case-sensitive) has it
// replaced by the value of ZARVEL_ENV when that variable is set, even to an empty text.
std::string redirectPath(const std::string& keyPath);

// Creates the key where needed and writes the value. The 64-bit view flag has no meaning
// for the store and is accepted for the callers' sake.
void set(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
         std::uint32_t type, const void* data, std::size_t size, bool view64 = false);
// The text's bytes without a terminating zero byte.
void setString(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
               const std::string& text, bool view64 = false);
// Each element and a zero byte, then one more zero byte. An empty element (or one holding
// a zero byte) would cut the list when read back: such a list is refused with
// WinRegistry::Set_BadArguments and nothing is written.
void setMultiString(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
                    const std::list<std::string>& elements, bool view64 = false);

// The value's bytes without their trailing zero bytes; the stored type must be `type`.
std::string get(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
                std::uint32_t type, bool view64 = false);
std::string getString(const std::string& rootName, const std::string& keyPath, const std::string& valueName,
                      bool view64 = false);
std::list<std::string> getMultiString(const std::string& rootName, const std::string& keyPath,
                                      const std::string& valueName, bool view64 = false);

// How many writes this process has made through set: a reader that keeps a setting for the
// run reads it again when the count has changed since.
std::uint64_t writeCount();

} // namespace WinRegistry
} // namespace ZarvelCorelib
