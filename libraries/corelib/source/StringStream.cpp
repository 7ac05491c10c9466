/*
 * Appends values as records to one byte string and reads them back in order from a separate read
 * position. The separator byte must occur in a record at its end alone, because read finds the end
 * by searching for it. Strings and nested streams are therefore escaped, while byte kinds swap the
 * separator for the next byte value and note this in a flag byte. Type codes and flag bytes stay
 * below 0x1E, so neither can look like a separator.
 */
#include "StringStream.h"

namespace ZarvelCorelib {

namespace {

const char backslash = '\\';

bool isStringKind(std::int32_t type) {
    return type == Primitive::TypeString || type == Primitive::TypeWideString ||
           type == Primitive::TypeStream;
}

// The separator becomes backslash + 0x1F, a backslash becomes two.
std::string escapeSeparator(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == StringStream::separator) {
            result += backslash;
            result += StringStream::escapedSeparator;
        } else if (c == backslash) {
            result += backslash;
            result += backslash;
        } else {
            result += c;
        }
    }
    return result;
}

// Backslash + 0x1F becomes the separator, two backslashes one; any other backslash
// sequence is kept as it stands.
std::string unescapeSeparator(const std::string& stored) {
    std::string result;
    result.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        // A backslash that ends the text has no partner and is copied as it is.
        if (c == backslash && i + 1 < stored.size()) {
            const char next = stored[i + 1];
            if (next == StringStream::escapedSeparator) {
                result += StringStream::separator;
                ++i;
                continue;
            }
            if (next == backslash) {
                result += backslash;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace

StringStream::StringStream() = default;

StringStream::StringStream(const std::string& bytes) : text_(bytes) {}

// The copy goes on reading where the other stream stands, not from the start.
StringStream::StringStream(const StringStream& other)
    : StreamBase(other), text_(other.text_), readPosition_(other.readPosition_) {}

StringStream& StringStream::operator=(const StringStream& other) {
    text_ = other.text_;
    readPosition_ = other.readPosition_;
    return *this;
}

StringStream::~StringStream() = default;

bool StringStream::write(const Primitive& value) {
    const std::int32_t type = value.type;
    if (type < Primitive::TypeBool || type > Primitive::TypeWideChar)
        return false;
    // Empty text is a valid value just for the two string kinds.
    if (value.text.empty() && type != Primitive::TypeString && type != Primitive::TypeWideString)
        return false;
    if (type == Primitive::TypeByte && value.text.size() != 1)
        return false;
    if (type == Primitive::TypeFourBytes && value.text.size() > 4)
        return false;

    // The record is built apart from text_ and appended at the end, once the value has passed the
    // checks.
    std::string record(1, static_cast<char>(type));
    if (isStringKind(type)) {
        record += escapeSeparator(value.text);
    } else if (type == Primitive::TypeByte) {
        // A genuine 0x1F is stored with flag 0, which tells it from a replaced 0x1E with flag 1.
        const bool changed = value.text[0] == separator;
        record += changed ? escapedSeparator : value.text[0];
        record += static_cast<char>(changed ? 1 : 0);
    } else if (type == Primitive::TypeFourBytes) {
        std::string bytes = value.text;
        // Shorter text is filled with zero bytes and comes back as four: "ab" is read as 'a', 'b',
        // 0, 0.
        bytes.resize(4, '\0');
        char flags = 0;
        for (int i = 0; i < 4; ++i) {
            if (bytes[i] == separator) {
                bytes[i] = escapedSeparator;
                // Bit i marks byte i as replaced; with four bytes the flags reach 15 at most.
                flags = static_cast<char>(flags | (1 << i));
            }
        }
        record += bytes;
        record += flags;
    } else {
        // These kinds are not escaped, so their text must not contain the separator.
        record += value.text;
    }
    record += separator;
    text_ += record;
    return true;
}

bool StringStream::read(Primitive& value) {
    if (readPosition_ >= text_.size())
        return false;
    // Bytes from 0x80 up become negative here and are refused. The position stays put, so the next
    // read fails in the same way.
    const signed char type = static_cast<signed char>(text_[readPosition_]);
    if (type < Primitive::TypeBool || type > Primitive::TypeWideChar)
        return false;
    const std::size_t start = readPosition_ + 1;
    readPosition_ = start;
    const std::size_t end = text_.find(separator, start);
    if (end == std::string::npos)
        return false;
    std::string payload = text_.substr(start, end - start);
    // The position is past the record before its payload is checked, so after a malformed byte
    // value the next read starts at the following record.
    readPosition_ = end + 1;

    if (type == Primitive::TypeByte) {
        if (payload.size() != 2)
            return false;
        if (payload[1] & 1)
            --payload[0];
        payload.resize(1);
    } else if (type == Primitive::TypeFourBytes) {
        if (payload.size() != 5)
            return false;
        const char flags = payload[4];
        for (int i = 0; i < 4; ++i) {
            if (flags & (1 << i))
                --payload[i];
        }
        payload.resize(4);
    } else if (isStringKind(type)) {
        payload = unescapeSeparator(payload);
    }
    value.type = type;
    value.text = payload;
    return true;
}

StringStream& StringStream::operator<<(const StringStream& nested) {
    // The whole text is nested, whatever has been read of it. An int 5 (03 '5' 1E) becomes 0B 03
    // '5' '\' 1F 1E. Each further level escapes again, doubling the backslashes.
    write(Primitive(Primitive::TypeStream, nested.text_));
    return *this;
}

StringStream& StringStream::operator>>(StringStream& nested) {
    Primitive value;
    if (readTyped(Primitive::TypeStream, value)) {
        nested.text_ = value.text;
        nested.readPosition_ = 0;
    }
    return *this;
}

} // namespace ZarvelCorelib
