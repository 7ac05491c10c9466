#pragma once
// Base of every payload that travels on the in-process message bus.

namespace ZarvelCorelib {

class ImsMessageParameter {
public:
    virtual ~ImsMessageParameter();
};

} // namespace ZarvelCorelib
