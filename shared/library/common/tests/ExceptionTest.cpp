/*
 * Checks the texts and traces that the exception classes build. Message cases pass through a
 * factory that returns each class behind a base pointer, so the category and code table must come
 * from the object's real class. The trace cases build exceptions directly, add source positions to
 * them and read back the shortened names. The last case sends one through a catch of the base
 * class and a rethrow, to show that neither its class nor its trace is lost.
 */
#include "Exception.h"
#include "FileException.h"
#include "ProtocolException.h"
#include "TimeException.h"

#include <gtest/gtest.h>

#include <memory>

namespace Zarvel {
namespace {

struct MessageCase {
    const char* kind;
    std::uint32_t code;
    const char* expected;
};

// A kind with no branch of its own, such as "base", falls through to the plain Exception. The
// source is empty in each case, so only the code and the class shape the message.
std::unique_ptr<Exception> make(const std::string& kind, std::uint32_t code) {
    if (kind == "file")
        return std::make_unique<FileException>(code, "", "", 0);
    if (kind == "protocol")
        return std::make_unique<ProtocolException>(code, "", "", 0);
    if (kind == "time")
        return std::make_unique<TimeException>(code, "", "", 0);
    return std::make_unique<Exception>(code, "", "", 0);
}

TEST(ExceptionMessage, CodeTablesGiveCategoryTextAndCode) {
    // The codes around gaps and table ends matter most: file 27 lies between two known codes yet
    // gives "Unknown error", and 29 is just past 28. The number before the dot belongs to the
    // class, the one after it is the code passed in. Texts are compared letter for letter, so a
    // change of wording in a table must be made here too.
    const MessageCase cases[] = {
        {"base", 2, "Exception: Unknown error (Code: 63.2)"},
        {"base", 0, "Exception: Unknown error (Code: 63.0)"},
        {"file", 0, "File: No exception! (Code: 60.0)"},
        {"file", 5, "File: File cannot be opened. (Code: 60.5)"},
        {"file", 8, "File: Illegal combination of access flaggs. (Code: 60.8)"},
        {"file", 26, "File: Unable to access file. (Code: 60.26)"},
        {"file", 27, "File: Unknown error (Code: 60.27)"},
        {"file", 28, "File: An error occured. (No changes made.) (Code: 60.28)"},
        {"file", 29, "File: Unknown error (Code: 60.29)"},
        {"protocol", 0, "Protocol/Network: No exception! (Code: 3.0)"},
        {"protocol", 5, "Protocol/Network: Unable to send. (Code: 3.5)"},
        {"protocol", 9, "Protocol/Network: Wrong type received. (Code: 3.9)"},
        {"protocol", 14, "Protocol/Network: Unknown error (Code: 3.14)"},
        {"protocol", 16, "Protocol/Network: Job not defined. (Code: 3.16)"},
        {"protocol", 17, "Protocol/Network: Unknown error (Code: 3.17)"},
        {"time", 1, "Time: Days out of range: (0 - 24,855). (Code: 4.1)"},
        {"time", 9, "Time: Illegal date/time. Cannot have date before 01.01.1970 0:00:00! (Code: 4.9)"},
        {"time", 10, "Time: Illegal input format. (Code: 4.10)"},
        {"time", 11, "Time: Unknown error (Code: 4.11)"},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(make(c.kind, c.code)->message(), c.expected) << c.kind << " " << c.code;
}

TEST(ExceptionTrace, EntriesUseBaseNameCutAfterLastDot) {
    // The constructor makes the first trace entry itself. Both kinds of slash end a directory, and
    // the cut keeps the dot: "C:\src\lib\FileBase.cpp" becomes "FileBase.".
    FileException e(FileException::FL_READ, "detail", "C:\\src\\lib\\FileBase.cpp", 12);
    e.addTrace("/work/x/Transfer.session.cpp", 40);
    // An empty source adds no entry, which is why four positions give a trace of three.
    e.addTrace("", 50);
    e.addTrace("NoDot", 7);
    ASSERT_EQ(e.trace().size(), 3u);
    EXPECT_EQ(e.trace()[0].source, "FileBase.");
    EXPECT_EQ(e.trace()[0].line, 12);
    EXPECT_EQ(e.trace()[1].source, "Transfer.session.");
    EXPECT_EQ(e.trace()[2].source, "NoDot");
    EXPECT_EQ(e.detail(), "detail");
}

TEST(ExceptionTrace, EmptySourceStartsEmptyAndRethrowKeepsClass) {
    try {
        try {
            throw ProtocolException(ProtocolException::PR_TYPE, "d", "", 0);
        } catch (Exception& e) {
            EXPECT_TRUE(e.trace().empty());
            e.addTrace(__FILE__, __LINE__);
            // A bare throw passes on the same object. "throw e" would copy only the Exception
            // part, and the outer handler for ProtocolException would not catch it.
            throw;
        }
    } catch (const ProtocolException& e) {
        ASSERT_EQ(e.trace().size(), 1u);
        EXPECT_EQ(e.trace()[0].source, "ExceptionTest.");
        EXPECT_EQ(e.classNumber(), 3);
    }
}

} // namespace
} // namespace Zarvel
