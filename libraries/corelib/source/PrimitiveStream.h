#pragma once
// Abstract stream of Primitive values.

#include "Primitive.h"

#include <string>

namespace ZarvelCorelib {

class PrimitiveStream {
public:
    virtual ~PrimitiveStream();
    // Takes the next value and advances; false when there is none or it is malformed.
    virtual bool read(Primitive& value) = 0;
    // Appends one value; false when the value is refused.
    virtual bool write(const Primitive& value) = 0;
    // Hooks around string values; empty in every stream of the library.
    virtual void beforeWrite(std::u16string& text);
    virtual void beforeWrite(std::string& text);
    virtual void afterRead(std::u16string& text);
    virtual void afterRead(std::string& text);
};

} // namespace ZarvelCorelib
