/*
 * Turns a type code into its word by using the code as index into a table, whose order must
 * therefore follow the ConfType values.
 */
#include "ConfTypes.h"

namespace ZarvelCorelib {

std::string confTypeName(int type) {
    static const char* const names[] = {
        "none",       "bool",        "int",          "uint",      "float",         "string",
        "datetime",   "time-of-day", "timezone",     "timespan",  "dir",           "file",
        "list",       "sub-entries", "undefined",    "undefined", "system string", "local int",
        "local uint", "local float", "local string", "local set",
    };
    // The limit comes from the table itself, so 0 to 21 pass.
    if (type < 0 || type >= static_cast<int>(sizeof names / sizeof names[0]))
        return "undefined";
    return names[type];
}

} // namespace ZarvelCorelib
