#pragma once
// Values serialised into one byte string: per value a type byte, the escaped text and
// the separator byte 0x1E.

#include "StreamBase.h"

#include <cstddef>
#include <string>

namespace ZarvelCorelib {

class StringStream : public StreamBase {
public:
    StringStream();
    // A stream over existing bytes, read from the start.
    explicit StringStream(const std::string& bytes);
    StringStream(const StringStream& other);
    StringStream& operator=(const StringStream& other);
    ~StringStream() override;

    bool read(Primitive& value) override;
    bool write(const Primitive& value) override;

    using StreamBase::operator<<;
    using StreamBase::operator>>;
    // A nested stream travels as one value of type 11 (nothing is written for an empty one).
    virtual StringStream& operator<<(const StringStream& nested);
    // Reads a nested stream; a value of another type leaves it unchanged.
    virtual StringStream& operator>>(StringStream& nested);

    const std::string& getText() const { return text_; }
    std::size_t getReadPosition() const { return readPosition_; }

    static constexpr char separator = '\x1e';
    static constexpr char escapedSeparator = '\x1f';

private:
    std::string text_;
    std::size_t readPosition_ = 0;
};

} // namespace ZarvelCorelib
