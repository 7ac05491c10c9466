#include "IntParser.h"

namespace Zarvel {

namespace {
const char* const atEndTemplate = "@int-parser.assert-next.at-end{Already at the last match.}";
}

IntParser::IntParser(const std::string& text) : IParser(text), expression_(makeRegex("[-+]?\\d+")) {}

IntParser::~IntParser() = default;

void IntParser::setRegex(const Regex& expression) {
    expression_ = expression;
}

IParser& IntParser::assertNext() {
    if (!tryNext())
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    return *this;
}

bool IntParser::tryNext() {
    const ScanStep step = moveOrPrepare();
    if (step != ScanStep::ScanReady)
        return step == ScanStep::Moved;
    if (probe_.regexScan(*expression_) == 0) {
        // Drop the empty segment and stand on the previous match again.
        probe_.rerase();
        return false;
    }
    return true;
}

} // namespace Zarvel
