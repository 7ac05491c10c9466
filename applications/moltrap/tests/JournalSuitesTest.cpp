// The journal and source-handling suites of moltrap (the cases are shared by the poll parsers).

#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"
#include "PollParserJournalSuites.h"

#include <string>

namespace MoltrapTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return twoBoxes;
}

ZARVEL_POLL_PARSER_JOURNAL_SUITES(Moltrap, "moltrap", "wibukey-dump", "wibukey.status");

} // namespace
} // namespace MoltrapTest
