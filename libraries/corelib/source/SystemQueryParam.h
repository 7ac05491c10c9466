#pragma once
// Parameter of the bus's ("system", "query") and ("system", "set") messages: a host-fact
// key (type 16) or a local-setting path (types 17 to 21), a pointer to the caller's value
// and the result the system base leaves in it.

#include "ImsMessageParameter.h"

#include <string>

namespace ZarvelCorelib {

class SystemQueryParam : public ImsMessageParameter {
public:
    enum Result {
        ResultSuccess = 0,
        ResultNotFound = 3,
        ResultWrongType = 4,
        ResultUnknownType = 5,
        ResultNoAccess = 6,
        ResultSetAccessDenied = 10,
        ResultSetFailed = 11,
    };

    // value points to, by type: 16 and 20 a std::string; 17 an int64_t; 18 a uint64_t;
    // 19 a double; 21 a std::list<std::string>.
    SystemQueryParam(const std::string& key, int type, void* value, bool perUser)
        : key(key), type(type), value(value), perUser(perUser) {}

    std::string key;
    int type;
    void* value;
    bool perUser;
    int result = ResultSuccess;
    // With ResultNoAccess: why the local setting could not be read (the store's error,
    // naming the file or directory at which it failed and the system's reason).
    std::string failure;
};

} // namespace ZarvelCorelib
