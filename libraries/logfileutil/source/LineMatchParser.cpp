/*
 * Finds whole matching lines one at a time. Both assertNext and tryNext let the base class move or
 * prepare a scan, then share scanNext; they differ in reporting the end, by an exception or by
 * false. scanNext cuts out a line, tests it and counts those it passes over, whose segments
 * dropSkippedLines then removes together.
 */
#include "LineMatchParser.h"

namespace Zarvel {

namespace {
const char* const atEndTemplate = "@linematch-parser.assert-next.at-end{Already at the last match.}";
}

LineMatchParser::LineMatchParser(const std::string& text, const std::string& expression)
    : IParser(text), expression_(makeRegex(expression)) {}

LineMatchParser::~LineMatchParser() = default;

void LineMatchParser::dropSkippedLines(std::size_t skipped) {
    probe_.prev();
    for (std::size_t i = 0; i < skipped; ++i)
        probe_.rerase();
    probe_.next();
}

IParser& LineMatchParser::assertNext() {
    if (!moveOrPrepareScan(atEndTemplate) && !scanNext())
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    return *this;
}

bool LineMatchParser::tryNext() {
    const ScanStep step = moveOrPrepare();
    if (step != ScanStep::ScanReady)
        return step == ScanStep::Moved;
    return scanNext();
}

bool LineMatchParser::scanNext() {
    if (probe_.isAtEnd())
        return false;
    std::size_t skipped = 0;
    for (;;) {
        // The match becomes the line feed that ends the current line.
        probe_.scan('\n', true);
        const std::string_view line = probe_.prefixView();
        // A match inside the line is not enough: for the expression "ab" the line "abc" yields
        // "ab", which differs, so the line is passed over and counted.
        const bool found = probe_.regexScan(*expression_) > 0 && probe_.matchView() == line;
        if (found) {
            if (skipped > 0)
                dropSkippedLines(skipped);
            return true;
        }
        if (probe_.isAtEnd()) {
            if (skipped > 0)
                dropSkippedLines(skipped);
            else
                probe_.rerase();
            return false;
        }
        // The next line becomes the segment.
        probe_.setMatch(0, 0);
        probe_.scan('\n', true);
        probe_.nextScan();
        ++skipped;
        if (probe_.isAtEnd())
            return false;
    }
}

} // namespace Zarvel
