/*
 * Defines the error type that TimeSpan::set() throws for a part out of range. The class number
 * keeps equal codes of different classes apart: 3 is TM_MINUTES here but PR_FATAL in
 * ProtocolException.
 */
#pragma once
// Errors of time values (class number 4).

#include "Exception.h"

namespace Zarvel {

class TimeException : public Exception {
public:
    enum Code : std::uint32_t {
        TM_NONE = 0,
        TM_DAYS = 1,
        TM_HOURS = 2,
        TM_MINUTES = 3,
        TM_SECONDS = 4,
        TM_YEAR = 5,
        TM_MONTH = 6,
        TM_DAY = 7,
        TM_DATETIME = 8,
        TM_ANCIENT = 9,
        TM_INPUT = 10,
    };

    using Exception::Exception;
    std::string message() const override;
    int classNumber() const override { return 4; }
};

} // namespace Zarvel
