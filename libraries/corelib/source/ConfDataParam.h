#pragma once
// Parameter of the bus's ("conf", "data") message: a serialised configuration tree. It
// does not own the stream; the sender keeps both until the send returns.

#include "ImsMessageParameter.h"
#include "StringStream.h"

namespace ZarvelCorelib {

class ConfDataParam : public ImsMessageParameter {
public:
    explicit ConfDataParam(StringStream* stream) : stream(stream) {}

    StringStream* stream;
};

} // namespace ZarvelCorelib
