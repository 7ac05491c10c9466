// The journal and source-handling suites of moltrap (the cases are shared by the poll parsers).

#include "MoltrapSandbox.h"
#include "PollParserJournalSuites.h"
#include "PollParserSourceChecks.h"
#include "WibuKeyFixtures.h"

#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return twoBoxes;
}

ZARVEL_POLL_PARSER_JOURNAL_SUITES(Moltrap, "moltrap", "wibukey-dump", "wibukey.status");

// Dumps of the program's kind that cannot be converted.
std::vector<std::string> badDumps() {
    return {"# dll=Version 6.30\n" + std::string("port=USB; serial=1-2; hardware_version=3; \n")};
}

ZARVEL_POLL_PARSER_SOURCE_SUITES(Moltrap);
ZARVEL_POLL_PARSER_OTHER_KIND_SUITES(Moltrap, "wexlo");

} // namespace
} // namespace MoltrapTest
