// The journal and source-handling suites of caddow (the cases are shared by the poll parsers).

#include "CodeMeterFixtures.h"
#include "PollParserJournalSuites.h"
#include "PollParserSourceChecks.h"

#include <string>
#include <vector>

namespace CaddowTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return dump(
        "serial=3-1; hardware_version=1.0;\nFC=5; firmname=F;\nPC=1; used=0; total=1; ProductItemText=P\n");
}

ZARVEL_POLL_PARSER_JOURNAL_SUITES(Caddow, "caddow", "codemeter-dump", "codemeter.status");

// Dumps of the program's kind that cannot be converted.
std::vector<std::string> badDumps() {
    return {dump("serial=3-1;\nFC=1; firmname=F;\n")};
}

ZARVEL_POLL_PARSER_SOURCE_SUITES(Caddow);
ZARVEL_POLL_PARSER_OTHER_KIND_SUITES(Caddow, "corbly");

} // namespace
} // namespace CaddowTest
