/*
 * Gives file errors their own codes, message table and class number, while the detail text and
 * trace come from the base class.
 */
#pragma once
// File errors (class number 60).

#include "Exception.h"

namespace Zarvel {

class FileException : public Exception {
public:
    // These values are printed in the message after the class number, so FL_IS_LOCKED shows as
    // "60.18"; renumbering a code changes what users see. A new code also needs a row in
    // message(), or its text is "Unknown error".
    enum Code : std::uint32_t {
        FL_NONE = 0,
        FL_MEM = 1,
        FL_EXISTS_NOT = 2,
        FL_EXISTS = 3,
        FL_IS_OPEN = 4,
        FL_CANNOT_OPEN = 5,
        FL_IS_CLOSED = 6,
        FL_CANNOT_CLOSE = 7,
        FL_ACCESS_COMB = 8,
        FL_CANNOT_READ = 9,
        FL_READ = 10,
        FL_CANNOT_WRITE = 11,
        FL_WRITE = 12,
        FL_FLUSH = 13,
        FL_EOF = 14,
        FL_POSITION = 15,
        FL_CANNOT_UNLOCK = 16,
        FL_CANNOT_LOCK = 17,
        FL_IS_LOCKED = 18,
        FL_CANNOT_COPY = 19,
        FL_RENAME = 20,
        FL_REMOVE = 21,
        FL_CREATE_DIR = 22,
        FL_GET_DIR = 23,
        FL_NO_DIR = 24,
        FL_SPACE = 25,
        FL_ACCESS = 26,
        // A text with forbidden control characters; the table has no row for it.
        FL_CONTROL_CHARS = 27,
        FL_ERROR = 28,
    };

    using Exception::Exception;
    std::string message() const override;
    int classNumber() const override { return 60; }
};

} // namespace Zarvel
