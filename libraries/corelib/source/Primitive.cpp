#include "Primitive.h"

namespace ZarvelCorelib {

// Interim: conversions follow once the text tools are in place.
std::string Primitive::escapeText(const std::string& text) { return text; }
std::string Primitive::unescapeText(const std::string& stored) { return stored; }
std::string Primitive::packWide(const std::u16string&) { return std::string(); }
std::u16string Primitive::unpackWide(const std::string&) { return std::u16string(); }
std::string Primitive::toString() const { return text; }
std::u16string Primitive::toWString() const { return std::u16string(); }

} // namespace ZarvelCorelib
