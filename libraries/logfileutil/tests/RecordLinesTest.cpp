// The record lines of the run journal and the pending list: every field reads back as it
// was written, and records of earlier versions read as their writers meant them.

#include "RecordLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the fields of each line the reader hands over, in order, so a test can compare a whole
// text at once.
std::vector<std::vector<std::string>> readAll(const std::string& text, Zarvel::RecordForm form) {
    std::vector<std::vector<std::string>> lines;
    Zarvel::forEachRecordLine(text, form,
                              [&lines](const std::vector<std::string>& fields, std::size_t number) {
                                  // Checked before the push, so the first line must come as number
                                  // 1 and no number may be skipped.
                                  EXPECT_EQ(number, lines.size() + 1);
                                  lines.push_back(fields);
                              });
    return lines;
}

TEST(RecordLines, ReadBackAsWritten) {
    // The hard cases are a backslash right before a separator, a backslash followed by the letter
    // t next to a real tab, and a record of one empty field, which must not read back as no
    // fields.
    const std::vector<std::vector<std::string>> cases = {
        {"source", "/w\\d/a", "1:2"},
        {"a\\", "\\t", "\\\\n", "x\\"},
        {"tab\there", "line\nend", "cr\rend", "all\\\t\n\r"},
        {"csv", "", ""},
        {"", "last empty", ""},
        {""},
        {"\\"},
        {"trailing backslash\\", "next"},
    };
    std::string text;
    for (const auto& fields : cases)
        text += Zarvel::recordLine(fields);
    EXPECT_EQ(readAll(text, Zarvel::RecordForm::BackslashEscaped), cases);
    // One line each: nothing in a field ends or splits its line.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), cases.size());
}

TEST(RecordLines, EarlierVersionsWroteTheBackslashAsItIs) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    // In this form only a backslash with t or n stands for a tab or line end. Others stay: two
    // backslashes remain two, and one before a real tab leaves that tab a separator, so the third
    // line gives a second, empty field.
    const std::vector<Case> cases = {
        {"source\t/w\\d/a\t1:2\n", {"source", "/w\\d/a", "1:2"}},
        {"a\\\\b\t\\t\n", {"a\\\\b", "\t"}},
        {"x\\\t\n", {"x\\", ""}},
        {"csv\tname\\nline\t\n", {"csv", "name\nline", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readAll(c.line, Zarvel::RecordForm::BackslashPlain),
                  std::vector<std::vector<std::string>>{c.fields});
    }
}

TEST(RecordLines, ALineWithoutItsEndDoesNotCount) {
    EXPECT_EQ(readAll("a\tb\nc", Zarvel::RecordForm::BackslashEscaped),
              (std::vector<std::vector<std::string>>{{"a", "b"}}));
    EXPECT_TRUE(readAll("", Zarvel::RecordForm::BackslashEscaped).empty());
    EXPECT_TRUE(Zarvel::startsWithRecord("v\t3\nmore", {"v", "3"}));
    // Fields compare whole: 31 begins with 3 but is another value.
    EXPECT_FALSE(Zarvel::startsWithRecord("v\t31\n", {"v", "3"}));
}

} // namespace
