/*
 * Turns a Primitive's stored text into readable narrow or wide text, and converts strings to and
 * from their stored form. The type code decides how the text is read: numbers are already decimal,
 * characters are decimal codes, and strings are escaped. Wide strings are also split into bytes,
 * so showing one undoes the packing first and the escaping second.
 */
#include "Primitive.h"

#include "DateTime.h"
#include "StringTools.h"

namespace ZarvelCorelib {

namespace {

const char newline = '\n';
const char backslash = '\\';

// A DateTime value shown as UTC with milliseconds and "Z".
std::string dateTimeText(const std::string& stored) {
    // Text without leading digits gives instant 0, since toUInt64 then returns 0.
    DateTime instant(StringTools::toUInt64(stored));
    return instant.toUtcDetails().toString(true, false, false);
}

} // namespace

std::string Primitive::escapeText(const std::string& text) {
    return StringTools::escapeChar(text, newline, 'n', backslash);
}

std::string Primitive::unescapeText(const std::string& stored) {
    // One pass from left to right, so a doubled backslash before 'n' yields a backslash and an
    // 'n', not a newline.
    return StringTools::unescapeChar(stored, 'n', newline, backslash);
}

std::string Primitive::packWide(const std::u16string& text) {
    // Escaping works on whole units, so it must come before the split into bytes.
    const std::u16string escaped = StringTools::escapeChar(text, u'\n', u'n', u'\\');
    std::string bytes;
    bytes.reserve(escaped.size() * 2);
    for (char16_t unit : escaped) {
        // Unit 0x20AC is stored as the bytes 0xAC, 0x20.
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>((unit >> 8) & 0xff);
    }
    return bytes;
}

std::u16string Primitive::unpackWide(const std::string& stored) {
    std::u16string units;
    units.reserve(stored.size() / 2);
    // Testing i + 1 drops an odd last byte instead of reading past the end.
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
        // Without the unsigned cast a byte such as 0xAC could be negative and fill the high bits
        // of the unit.
        const unsigned low = static_cast<unsigned char>(stored[i]);
        const unsigned high = static_cast<unsigned char>(stored[i + 1]);
        units += static_cast<char16_t>(low | (high << 8));
    }
    return StringTools::unescapeChar(units, u'n', u'\n', u'\\');
}

std::string Primitive::toString() const {
    switch (type) {
    case TypeBool:
        return StringTools::toBool(text) ? "true" : "false";
    case TypeByte:
    case TypeFourBytes:
    case TypeInt:
    case TypeUInt:
    case TypeInt64:
    case TypeUInt64:
    case TypeDouble:
        return text;
    case TypeDateTime:
        return dateTimeText(text);
    case TypeString:
        return unescapeText(text);
    case TypeWideString:
        return StringTools::toNarrow(unpackWide(text));
    case TypeChar:
        // The code may be negative: "-23" becomes byte 0xE9 again.
        return std::string(1, static_cast<char>(StringTools::toInt(text)));
    case TypeWideChar:
        return std::string(1, StringTools::toNarrowChar(static_cast<char16_t>(StringTools::toInt(text))));
    default:
        // Nested streams and unknown types show as empty text.
        return std::string();
    }
}

std::u16string Primitive::toWString() const {
    switch (type) {
    case TypeBool:
        return StringTools::toBool(text) ? u"true" : u"false";
    case TypeByte:
    case TypeFourBytes:
    case TypeInt:
    case TypeUInt:
    case TypeInt64:
    case TypeUInt64:
    case TypeDouble:
        return StringTools::toWide(text);
    case TypeDateTime:
        return StringTools::toWide(dateTimeText(text));
    case TypeString:
        return StringTools::toWide(unescapeText(text));
    case TypeWideString:
        return unpackWide(text);
    case TypeChar:
        return std::u16string(1, StringTools::toWideChar(static_cast<char>(StringTools::toInt(text))));
    case TypeWideChar:
        return std::u16string(1, static_cast<char16_t>(StringTools::toInt(text)));
    default:
        return std::u16string();
    }
}

} // namespace ZarvelCorelib
