#pragma once
// Empty base of the classes whose operations throw Exception-derived errors.

namespace ZarvelCorelib {

class Throws {
public:
    virtual ~Throws();
};

} // namespace ZarvelCorelib
