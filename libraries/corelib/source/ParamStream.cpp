/*
 * Keeps a list of values with a read cursor and fills them into message templates. write()
 * appends, read() takes the value at the cursor and moves on, and format() rewinds and then reads
 * one value per placeholder. Copying, assigning and formatting all put the cursor back on the
 * first value.
 */
#include "ParamStream.h"

namespace ZarvelCorelib {

namespace {

// Placeholder substitution shared by the narrow and the wide form.
template <typename Text, typename NextValue>
Text substitute(const Text& messageTemplate, NextValue nextValue) {
    // With the single value 7, "a % b %" becomes "a 7 b ", because a missing value reads as empty
    // text, and "\%" stays "\%" without using up a value.
    Text result;
    result.reserve(messageTemplate.size());
    for (std::size_t i = 0; i < messageTemplate.size(); ++i) {
        const auto c = messageTemplate[i];
        if (c == '%') {
            result += nextValue();
        } else if (c == '\\') {
            // An escaped character is never a placeholder.
            result += c;
            // A backslash at the very end has nothing to protect and is kept alone.
            if (i + 1 < messageTemplate.size())
                result += messageTemplate[++i];
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

ParamStream::ParamStream() = default;

ParamStream::ParamStream(const ParamStream& other) : StreamBase(other), values_(other.values_) {
    rewind();
}

ParamStream& ParamStream::operator=(const ParamStream& other) {
    if (this != &other)
        values_ = other.values_;
    // Rewinds on self-assignment too, so the result is the same for any source.
    rewind();
    return *this;
}

void ParamStream::rewind() {
    // An empty list needs pastEnd, as index 0 would make read() look at a value that is not there.
    cursor_ = values_.empty() ? pastEnd : 0;
}

ParamStream::~ParamStream() = default;

bool ParamStream::read(Primitive& value) {
    if (cursor_ == pastEnd)
        return false;
    value = values_[cursor_++];
    // With two values the cursor goes 0, 1, then pastEnd. A value written after that is not read
    // until the next rewind.
    if (cursor_ == values_.size())
        cursor_ = pastEnd;
    return true;
}

bool ParamStream::write(const Primitive& value) {
    // Relies on the accepted types lying between TypeBool and TypeWideChar in the enum.
    if (value.type < Primitive::TypeBool || value.type > Primitive::TypeWideChar)
        return false;
    // Only the two string types may have an empty text.
    if (value.text.empty() && value.type != Primitive::TypeString && value.type != Primitive::TypeWideString)
        return false;
    values_.push_back(value);
    // The first value gets the cursor; a cursor past the end stays there.
    if (values_.size() == 1)
        cursor_ = 0;
    return true;
}

std::string ParamStream::readString() {
    Primitive value;
    return read(value) ? value.toString() : std::string();
}

std::u16string ParamStream::readStringW() {
    Primitive value;
    return read(value) ? value.toWString() : std::u16string();
}

std::string ParamStream::format(const std::string& messageTemplate) {
    // Without values the template comes back untouched, with its "%" signs and no transform.
    if (values_.empty())
        return messageTemplate;
    rewind();
    return substitute(messageTemplate, [this] { return readString(); });
}

std::string ParamStream::format(const std::string& messageTemplate,
                                std::string (*transform)(const std::string&)) {
    if (values_.empty())
        return messageTemplate;
    rewind();
    // The transform sees only values, never template text, and gets "" once the values have run
    // out.
    return substitute(messageTemplate, [this, transform] { return transform(readString()); });
}

std::u16string ParamStream::format(const std::u16string& messageTemplate) {
    if (values_.empty())
        return messageTemplate;
    rewind();
    return substitute(messageTemplate, [this] { return readStringW(); });
}

} // namespace ZarvelCorelib
