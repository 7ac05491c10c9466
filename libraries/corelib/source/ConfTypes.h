#pragma once
// Type codes of configuration values: node types (0 to 12), the value types of
// configuration queries (up to 15) and of system queries (16 to 21).

#include <string>

namespace ZarvelCorelib {

enum ConfType : int {
    ConfTypeNone = 0,
    ConfTypeBool = 1,
    ConfTypeInt = 2,
    ConfTypeUInt = 3,
    ConfTypeFloat = 4,
    ConfTypeString = 5,
    ConfTypeDateTime = 6,
    ConfTypeTimeOfDay = 7,
    ConfTypeTimeZone = 8,
    ConfTypeTimeSpan = 9,
    ConfTypeDir = 10,
    ConfTypeFile = 11,
    ConfTypeList = 12,
    ConfTypeSubEntries = 13,
    ConfTypeCreate = 14,
    ConfTypeRemove = 15,
    ConfTypeSystemString = 16,
    ConfTypeLocalInt = 17,
    ConfTypeLocalUInt = 18,
    ConfTypeLocalFloat = 19,
    ConfTypeLocalString = 20,
    ConfTypeLocalSet = 21,
};

// "none", "bool", ... "local set"; "undefined" for 14, 15 and any unknown code.
std::string confTypeName(int type);

} // namespace ZarvelCorelib
