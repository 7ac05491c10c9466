#pragma once
// Conversions between the text that zarvel-reg reads or prints and a stored value.

#include "RegistryStore.h"

#include <string>

namespace ZarvelReg {

// The type number of a type name ("sz", "expand_sz", "dword", "multi_sz", "binary");
// false for any other name.
bool typeFromName(const std::string& name, std::uint32_t& type);

// Builds a value of the given type from its command-line text: sz and expand_sz take the
// text as it is, dword a decimal number up to 4294967295, multi_sz one element per line
// (an empty text is an empty list; empty elements are refused), binary pairs of hex
// digits. False with a reason when the text does not fit the type.
bool valueFromText(std::uint32_t type, const std::string& text, ZarvelPlatform::RegistryValue& value,
                   std::string& reason);

// The text printed for a value, ending with a line feed: texts without their trailing
// zero bytes, dword in decimal, multi_sz one element per line, anything else in hex.
std::string textFromValue(const ZarvelPlatform::RegistryValue& value);

} // namespace ZarvelReg
