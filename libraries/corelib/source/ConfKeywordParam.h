#pragma once
// Parameter of the bus's ("conf", "keyword") message (a keyword and the path it stands
// for) and ("conf", "rawpath") message (a raw path and, on return, its processed form).

#include "ImsMessageParameter.h"

#include <string>

namespace ZarvelCorelib {

class ConfKeywordParam : public ImsMessageParameter {
public:
    ConfKeywordParam(const std::string& first, const std::string& second) : first(first), second(second) {}

    std::string first;
    std::string second;
};

} // namespace ZarvelCorelib
