// The journal and source-handling suites of vennick (the cases are shared by the poll parsers).

#include "PollParserJournalSuites.h"
#include "PollParserSourceChecks.h"
#include "VectorFixtures.h"

#include <string>
#include <vector>

namespace VennickTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return dump(device("000001-000001", {"L1 (0x001)"}));
}

ZARVEL_POLL_PARSER_JOURNAL_SUITES(Vennick, "vennick", "vector-dump", "vector.status");

// Dumps of the program's kind that cannot be converted.
std::vector<std::string> badDumps() {
    return {};
}

ZARVEL_POLL_PARSER_SOURCE_SUITES(Vennick);
ZARVEL_POLL_PARSER_OTHER_KIND_SUITES(Vennick, "vintrey");

} // namespace
} // namespace VennickTest
