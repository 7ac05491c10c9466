#pragma once
// Typed insertion and extraction of every value kind over a PrimitiveStream.
// Results of the underlying write and read are dropped: a refused value is not
// written, and a failed extraction leaves its target unchanged.

#include "PrimitiveStream.h"

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class PooledString;

class StreamBase : public PrimitiveStream {
public:
    virtual StreamBase& operator<<(const PooledString& value);
    virtual StreamBase& operator<<(const std::u16string& value);
    virtual StreamBase& operator<<(const std::string& value);
    virtual StreamBase& operator<<(const char16_t* value);
    virtual StreamBase& operator<<(const char* value);
    virtual StreamBase& operator<<(double value);
    virtual StreamBase& operator<<(std::uint64_t value);
    virtual StreamBase& operator<<(std::int64_t value);
    virtual StreamBase& operator<<(unsigned int value);
    virtual StreamBase& operator<<(int value);
    virtual StreamBase& operator<<(char16_t value);
    virtual StreamBase& operator<<(char value);
    virtual StreamBase& operator<<(bool value);

    virtual StreamBase& operator>>(PooledString& value);
    virtual StreamBase& operator>>(std::u16string& value);
    virtual StreamBase& operator>>(std::string& value);
    virtual StreamBase& operator>>(double& value);
    virtual StreamBase& operator>>(std::uint64_t& value);
    virtual StreamBase& operator>>(std::int64_t& value);
    virtual StreamBase& operator>>(unsigned int& value);
    virtual StreamBase& operator>>(int& value);
    virtual StreamBase& operator>>(char16_t& value);
    virtual StreamBase& operator>>(char& value);
    virtual StreamBase& operator>>(bool& value);

protected:
    // Reads the next value into a record of the wanted type; false when nothing was
    // read or the value read is of another type (it is consumed either way).
    bool readTyped(std::int32_t wantedType, Primitive& value);
};

} // namespace ZarvelCorelib
