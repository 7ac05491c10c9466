#pragma once
// Network and protocol errors (class number 3).

#include "Exception.h"

namespace Zarvel {

class ProtocolException : public Exception {
public:
    enum Code : std::uint32_t {
        TM_NONE = 0, // row 0 of this table bears this name
        PR_MEM = 1,
        PR_MULTIPLE = 2,
        PR_FATAL = 3,
        PR_TYPE_LENGTH = 4,
        PR_SEND = 5,
        PR_RECEIVE = 6,
        PR_MISSING_LOGGER = 7,
        PR_SOCKET_CLOSED = 8,
        PR_TYPE = 9,
        PR_UNKNOWN = 10,
        PR_INVALID_JOB_NO = 11,
        PR_CANNOT_RUN = 12,
        PR_PROCESS_ERROR = 13,
        PR_THREAD_ERROR = 15,
        PR_JOB_UNDEF = 16,
    };

    using Exception::Exception;
    std::string message() const override;
    int classNumber() const override { return 3; }
};

} // namespace Zarvel
