/*
 * Checks how exceptions built from message templates show themselves to a reader and in a log.
 * Raiser throws through the macro and notes the line, and recordOfLine builds the source record
 * expected for it, so that complete texts can be compared. Messages have their placeholders
 * filled, while the log text keeps the template and appends the source records. Two parameterised
 * suites check extractText and makeLogSrc against tables of inputs and results.
 */
#include "Exception.h"
#include "Throws.h"

#include <gtest/gtest.h>

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;

namespace {

class Raiser : public ZarvelCorelib::Throws {
public:
    ZARVEL_ERROR_CLASS(Start_FailedToStart);
    ZARVEL_ERROR_CLASS(Wrap_Failed);

    // The line of the throw in raise().
    static unsigned raiseLine;

    static void raise(int id) {
        // Must stay directly above the throw: the expected source records are built from this
        // number, so a line put between them breaks the comparisons.
        raiseLine = __LINE__ + 1;
        ZARVEL_THROW(Start_FailedToStart, "@raiser.start.failed-to-start{Thread % did not start (%)};", id,
                     std::string("busy"));
    }
};

unsigned Raiser::raiseLine = 0;

// The leading space belongs to the record, so records can be joined without a separator. Renaming
// the source file means changing the name here.
std::string recordOfLine(unsigned line) {
    return " @logsrc{file=\"ExceptionTest.cpp\" line=" + std::to_string(line) + "};";
}

struct ExtractCase {
    std::string messageTemplate;
    std::string text;
};

class TemplateText : public testing::TestWithParam<ExtractCase> {};

TEST_P(TemplateText, KeepsOnlyTheSectionTexts) {
    EXPECT_EQ(GetParam().text, Exception::extractText(GetParam().messageTemplate));
    // Widening byte by byte is right only for ASCII, so the templates in the table have to stay
    // ASCII.
    std::u16string wide(GetParam().messageTemplate.begin(), GetParam().messageTemplate.end());
    std::u16string wideText(GetParam().text.begin(), GetParam().text.end());
    EXPECT_EQ(wideText, Exception::extractText(wide));
}

// A "};" disappears when another section or the end follows. In the merge case plain text follows,
// and there the semicolon goes but the brace stays.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateText,
    testing::Values(ExtractCase{"@a.b{x};@c.d{y};", "xy"}, ExtractCase{"@a.b{x}", "x"},
                    ExtractCase{";;plain text; here", "plain text; here"}, ExtractCase{"", ""},
                    ExtractCase{"@a.b{50% of %}", "50% of %"},
                    ExtractCase{"@config.cache.merge{Failed to merge new configuration data with old}; "
                                "(New data stream: %)",
                                "Failed to merge new configuration data with old} (New data stream: %)"},
                    ExtractCase{"@a.b{mail@;home};", "mailhome"},
                    ExtractCase{"@a.b{set {x} now};", "set {x} now"}, ExtractCase{"@a.b{x}y};", "x}y"}));

// A percent sign is a placeholder even after a number: in "50% of %" the first takes 1 and the
// second "two", giving "501 of two".
TEST(Exception, ShownMessageFillsPlaceholders) {
    Exception error("@a.b{50% of %}", ParamStream::of(1, std::string("two")));
    EXPECT_EQ("Exception: 501 of two", error.getMessage(true));
    EXPECT_EQ(" 501 of two", error.getMessage(false));
    EXPECT_EQ(u"Exception: 501 of two", error.getMessageW(true));
    // Showing a message twice gives the same text.
    EXPECT_EQ(" 501 of two", error.getMessage(false));
}

// The colon goes with the class name and the space with the text, so without a text no space
// trails.
TEST(Exception, EmptyExceptionShowsItsClassNameOnly) {
    Exception error;
    EXPECT_EQ("Exception:", error.getMessage(true));
    EXPECT_EQ("", error.getMessage(false));
    EXPECT_EQ("", error.getLogText());
}

TEST(Exception, RaisedThroughTheMacroCarriesClassNameTemplateAndSourceRecord) {
    try {
        Raiser::raise(7);
        FAIL() << "nothing thrown";
    } catch (const Raiser::Start_FailedToStart& error) {
        EXPECT_EQ("Start_FailedToStart", error.getClassName());
        EXPECT_EQ("Start_FailedToStart: Thread 7 did not start (busy)", error.getMessage(true));
        ASSERT_EQ(1u, error.getSourceList().size());
        EXPECT_EQ(recordOfLine(Raiser::raiseLine), error.getSources());
        // The template keeps its % signs unfilled here; the values 7 and "busy" are held apart as
        // parameters.
        EXPECT_EQ("@raiser.start.failed-to-start{Thread % did not start (%)};" +
                      recordOfLine(Raiser::raiseLine),
                  error.getLogText());
        EXPECT_EQ(2u, error.getParameters().size());
    }
}

TEST(Exception, SourceRecordLineIsTheRaisingLine) {
    // Declared outside the try block so that the handler can read it.
    unsigned line = 0;
    try {
        line = __LINE__ + 1;
        ZARVEL_THROW(Raiser::Wrap_Failed, std::string(ZarvelCorelib::outOfMemoryTemplate));
    } catch (const Exception& error) {
        EXPECT_EQ("Wrap_Failed: Out of memory", error.getMessage(true));
        EXPECT_EQ("@out-of-memory{Out of memory};" + recordOfLine(line), error.getLogText());
    }
}

TEST(Exception, PassingSiteAddsASourceAndKeepsTheClassName) {
    try {
        try {
            Raiser::raise(1);
        } catch (Exception& error) {
            error.addSource(ZarvelCorelib::makeLogSrc("/src/passing/Site.cpp", 99));
            // The copy has the static type Exception, so a handler for Start_FailedToStart would
            // not catch it; the class name is carried along in the object.
            throw Exception(error);
        }
    } catch (const Exception& error) {
        EXPECT_EQ("Start_FailedToStart", error.getClassName());
        ASSERT_EQ(2u, error.getSourceList().size());
        EXPECT_EQ(recordOfLine(Raiser::raiseLine), error.getSourceList()[0]);
        EXPECT_EQ(" @logsrc{file=\"Site.cpp\" line=99};", error.getSourceList()[1]);
        EXPECT_EQ(error.getSourceList()[0] + error.getSourceList()[1], error.getSources());
    }
}

TEST(Exception, WrappingShowsTheInnerMessagesOnTheirOwnLines) {
    try {
        try {
            Raiser::raise(3);
        } catch (const Exception& inner) {
            // With no template of its own, the wrapper's text is just the inner message on a new
            // line, which keeps its class name even when the wrapper's is left out.
            throw Raiser::Wrap_Failed(ZARVEL_LOGSRC, inner);
        }
    } catch (const Raiser::Wrap_Failed& wrapper) {
        EXPECT_EQ("Wrap_Failed:\nStart_FailedToStart: Thread 3 did not start (busy)",
                  wrapper.getMessage(true));
        EXPECT_EQ("\nStart_FailedToStart: Thread 3 did not start (busy)", wrapper.getMessage(false));
        ASSERT_EQ(1u, wrapper.getNested().size());
        EXPECT_EQ("", wrapper.getTemplate());
        EXPECT_EQ(1u, wrapper.getSourceList().size());
    }
}

TEST(Exception, CopiesAreIndependent) {
    Raiser::Start_FailedToStart original("@x.y{%};", "src", ParamStream::of(1));
    Raiser::Start_FailedToStart copy(original);
    copy.addSource("more");
    EXPECT_EQ("src", original.getSources());
    EXPECT_EQ("srcmore", copy.getSources());
    EXPECT_EQ("Start_FailedToStart", copy.getClassName());
    Exception assigned;
    // Assigning to a base object still takes over the derived class name, the template and the
    // parameters.
    assigned = copy;
    EXPECT_EQ("Start_FailedToStart: 1", assigned.getMessage(true));
}

struct SourceCase {
    const char* path;
    unsigned line;
    std::string record;
};

class SourceRecord : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceRecord, NamesTheFileWithoutDirectories) {
    EXPECT_EQ(GetParam().record, ZarvelCorelib::makeLogSrc(GetParam().path, GetParam().line));
}

// Both kinds of slash end a directory part, and the largest 32-bit line number must not turn
// negative.
INSTANTIATE_TEST_SUITE_P(Paths, SourceRecord,
                         testing::Values(SourceCase{"Plain.cpp", 12, " @logsrc{file=\"Plain.cpp\" line=12};"},
                                         SourceCase{"/a/b/Deep.cpp", 1,
                                                    " @logsrc{file=\"Deep.cpp\" line=1};"},
                                         SourceCase{"c:\\x\\Win.cpp", 4294967295u,
                                                    " @logsrc{file=\"Win.cpp\" line=4294967295};"}));

} // namespace
