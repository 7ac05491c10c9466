#pragma once
// Parameter of the bus's ("conf", "query") message: what to get, set, create or remove in
// the configuration cache, a pointer to the caller's value and the result the
// configuration base leaves in it.

#include "ImsMessageParameter.h"

#include <map>
#include <string>

namespace ZarvelCorelib {

class ConfQueryParam : public ImsMessageParameter {
public:
    enum Result {
        ResultNone = 0,
        ResultDone = 1,
        ResultNotFound = 3,
        ResultWrongType = 4,
        ResultUnknownType = 5,
        ResultBadListKind = 6,
        ResultInvalidPath = 7,
        ResultFailedToRemove = 8,
    };

    // value points to, by value type: 1 bool; 2 int64_t; 3 uint64_t; 4 double; 5, 10 and
    // 11 std::string; 6 and 7 int64_t DateTime milliseconds; 8 TimeZone; 9 TimeSpan;
    // 12 and 13 std::list<std::string> (for setting a list: what the attribute "ltype"
    // says, "str" a std::string to split or "list" a std::list<std::string>).
    ConfQueryParam(const std::string& path, int valueType, void* value, bool set)
        : path(path), valueType(valueType), value(value), set(set) {}

    std::string path;                         // below the top node; empty for the top node
    const std::string* description = nullptr; // for creating a node
    int creationType = 0;                     // type of a node to create
    int valueType;                            // 1 to 13, 14 create, 15 remove
    void* value;
    char separator = 0; // for setting a list
    std::map<std::string, std::string> attributes;
    bool set; // set, create or remove; false for get
    int result = ResultNone;
};

} // namespace ZarvelCorelib
