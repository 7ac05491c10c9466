// The journal and source-handling suites of caddow (the cases are shared by the poll parsers).

#include "CodeMeterFixtures.h"
#include "PollParserJournalSuites.h"

#include <string>

namespace CaddowTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return dump(
        "serial=3-1; hardware_version=1.0;\nFC=5; firmname=F;\nPC=1; used=0; total=1; ProductItemText=P\n");
}

ZARVEL_POLL_PARSER_JOURNAL_SUITES(Caddow, "caddow", "codemeter-dump", "codemeter.status");

} // namespace
} // namespace CaddowTest
