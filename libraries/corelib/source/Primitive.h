#pragma once
// One value of a value stream: a type code and the value's text.

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

struct Primitive {
    // Type codes of the values a stream carries.
    enum Type : std::int32_t {
        TypeBool = 0,
        TypeByte = 1,
        TypeFourBytes = 2,
        TypeInt = 3,
        TypeUInt = 4,
        TypeInt64 = 5,
        TypeUInt64 = 6,
        TypeDouble = 7,
        TypeDateTime = 8,
        TypeString = 9,
        TypeWideString = 10,
        TypeStream = 11,
        TypeChar = 12,
        TypeWideChar = 13,
        TypeAny = 14 // never stored: "whatever comes next" for a typed extraction
    };

    std::int32_t type = TypeAny;
    std::string text;

    Primitive() = default;
    Primitive(std::int32_t valueType, const std::string& valueText) : type(valueType), text(valueText) {}

    // The value as shown in messages and log lines.
    std::string toString() const;
    std::u16string toWString() const;

    // Escaping of the string kinds: newline as backslash 'n', backslash doubled.
    static std::string escapeText(const std::string& text);
    static std::string unescapeText(const std::string& stored);
    // A wide text escaped and stored as bytes, two per unit, low byte first; and back.
    static std::string packWide(const std::u16string& text);
    static std::u16string unpackWide(const std::string& stored);
};

} // namespace ZarvelCorelib
