/*
 * Converts each value kind to a Primitive for write, and back from the Primitive that read
 * delivers. Insertion picks the type code and the text form; extraction accepts just the same
 * code, so a value must be read back as the type it was written as. Strings pass through escaping
 * or packing, and some also through the beforeWrite and afterRead hooks, which may change the
 * text.
 */
#include "StreamBase.h"

#include "PooledString.h"
#include "StringTools.h"

#include <cstdlib>

namespace ZarvelCorelib {

namespace {

std::string charCode(char value) {
    // Going through signed char gives the same number whether the platform's char is signed or
    // not: byte 0xE9 becomes "-23".
    return std::to_string(static_cast<int>(static_cast<signed char>(value)));
}

} // namespace

// The pooled text goes out directly, without beforeWrite. An unset narrow string is written as an
// empty string value.
StreamBase& StreamBase::operator<<(const PooledString& value) {
    if (value.isWide())
        write(Primitive(Primitive::TypeWideString, Primitive::packWide(value.getTextW())));
    else
        write(Primitive(Primitive::TypeString, Primitive::escapeText(value.getText())));
    return *this;
}

StreamBase& StreamBase::operator<<(const std::u16string& value) {
    // The hook may alter the text, so it gets a copy and the caller's string stays as it was.
    std::u16string text = value;
    beforeWrite(text);
    write(Primitive(Primitive::TypeWideString, Primitive::packWide(text)));
    return *this;
}

StreamBase& StreamBase::operator<<(const std::string& value) {
    std::string text = value;
    beforeWrite(text);
    write(Primitive(Primitive::TypeString, Primitive::escapeText(text)));
    return *this;
}

StreamBase& StreamBase::operator<<(const char16_t* value) {
    // A null pointer is written as an empty string. No hook runs for pointer text.
    write(Primitive(Primitive::TypeWideString, Primitive::packWide(value ? value : u"")));
    return *this;
}

StreamBase& StreamBase::operator<<(const char* value) {
    write(Primitive(Primitive::TypeString, Primitive::escapeText(value ? value : "")));
    return *this;
}

StreamBase& StreamBase::operator<<(double value) {
    // The text form rounds, so a double may not come back exactly: one third is written with 14
    // decimals.
    write(Primitive(Primitive::TypeDouble, StringTools::toString(value)));
    return *this;
}

StreamBase& StreamBase::operator<<(std::uint64_t value) {
    write(Primitive(Primitive::TypeUInt64, StringTools::toString(value)));
    return *this;
}

StreamBase& StreamBase::operator<<(std::int64_t value) {
    write(Primitive(Primitive::TypeInt64, StringTools::toString(value)));
    return *this;
}

StreamBase& StreamBase::operator<<(unsigned int value) {
    write(Primitive(Primitive::TypeUInt, StringTools::toString(value)));
    return *this;
}

StreamBase& StreamBase::operator<<(int value) {
    write(Primitive(Primitive::TypeInt, StringTools::toString(value)));
    return *this;
}

StreamBase& StreamBase::operator<<(char16_t value) {
    // Written as a number from 0 to 65535, so the unit needs no escaping.
    write(Primitive(Primitive::TypeWideChar, std::to_string(static_cast<unsigned>(value))));
    return *this;
}

StreamBase& StreamBase::operator<<(char value) {
    write(Primitive(Primitive::TypeChar, charCode(value)));
    return *this;
}

StreamBase& StreamBase::operator<<(bool value) {
    write(Primitive(Primitive::TypeBool, value ? "1" : "0"));
    return *this;
}

bool StreamBase::readTyped(std::int32_t wantedType, Primitive& value) {
    // Clearing the record first keeps old contents from being taken for a value if read fails.
    value.type = Primitive::TypeAny;
    value.text.clear();
    if (!read(value))
        return false;
    // A mismatch costs the value: asking for an int when a bool comes next drops the bool, and the
    // next extraction sees what follows it.
    return value.type == wantedType;
}

StreamBase& StreamBase::operator>>(PooledString& value) {
    Primitive record;
    // Uses read rather than readTyped because both string kinds are accepted, and the record's
    // type decides the width. A value of another type is consumed without changing the target.
    if (!read(record))
        return *this;
    if (record.type == Primitive::TypeString) {
        std::string text = Primitive::unescapeText(record.text);
        afterRead(text);
        value.assign(text);
    } else if (record.type == Primitive::TypeWideString) {
        std::u16string text = Primitive::unpackWide(record.text);
        afterRead(text);
        value.assign(text);
    }
    return *this;
}

StreamBase& StreamBase::operator>>(std::u16string& value) {
    Primitive record;
    if (readTyped(Primitive::TypeWideString, record)) {
        // The target is replaced first, and afterRead then works on it in place.
        value = Primitive::unpackWide(record.text);
        afterRead(value);
    }
    return *this;
}

StreamBase& StreamBase::operator>>(std::string& value) {
    Primitive record;
    if (readTyped(Primitive::TypeString, record)) {
        value = Primitive::unescapeText(record.text);
        afterRead(value);
    }
    return *this;
}

StreamBase& StreamBase::operator>>(double& value) {
    Primitive record;
    if (readTyped(Primitive::TypeDouble, record))
        value = std::atof(record.text.c_str());
    return *this;
}

StreamBase& StreamBase::operator>>(std::uint64_t& value) {
    Primitive record;
    if (readTyped(Primitive::TypeUInt64, record))
        value = StringTools::toUInt64(record.text);
    return *this;
}

StreamBase& StreamBase::operator>>(std::int64_t& value) {
    Primitive record;
    if (readTyped(Primitive::TypeInt64, record))
        value = StringTools::toInt64(record.text);
    return *this;
}

StreamBase& StreamBase::operator>>(unsigned int& value) {
    Primitive record;
    // Type codes must match exactly, so a 5 written as int is not accepted here.
    if (readTyped(Primitive::TypeUInt, record))
        value = static_cast<unsigned int>(StringTools::toUInt(record.text));
    return *this;
}

StreamBase& StreamBase::operator>>(int& value) {
    Primitive record;
    if (readTyped(Primitive::TypeInt, record))
        value = static_cast<int>(StringTools::toInt(record.text));
    return *this;
}

StreamBase& StreamBase::operator>>(char16_t& value) {
    Primitive record;
    // toInt covers the whole range of a unit, so the cast loses nothing for values written by
    // operator<<.
    if (readTyped(Primitive::TypeWideChar, record))
        value = static_cast<char16_t>(StringTools::toInt(record.text));
    return *this;
}

StreamBase& StreamBase::operator>>(char& value) {
    Primitive record;
    if (readTyped(Primitive::TypeChar, record))
        value = static_cast<char>(StringTools::toInt(record.text));
    return *this;
}

StreamBase& StreamBase::operator>>(bool& value) {
    Primitive record;
    // "0" and empty text are false, and other text is true.
    if (readTyped(Primitive::TypeBool, record))
        value = StringTools::toBool(record.text);
    return *this;
}

} // namespace ZarvelCorelib
