// The journal and source-handling suites of caddow (the cases are shared by the poll parsers).

#include "CodeMeterFixtures.h"
#include "PollParserJournalSuites.h"
#include "PollParserSourceChecks.h"

#include <ostream>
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

// The source directory renamed (and a new one made at its name) while a run converts: the
// converter's pace (about 50 ms a line) gives a dump of 60 products three seconds, and the
// rename comes one second in.
struct RenamedCase {
    std::string name;
    std::string format;
    bool remade;
};
std::ostream& operator<<(std::ostream& out, const RenamedCase& c) {
    return out << c.name;
}
class RenamedDuringRun : public testing::TestWithParam<RenamedCase> {};
TEST_P(RenamedDuringRun, KeepsWhatTheRunConvertedForTheRenamedDirectory) {
    std::string products;
    for (int product = 1; product <= 60; ++product)
        products += "PC=" + std::to_string(product) + "; used=0; total=1; ProductItemText=P\n";
    const std::string longDump = dump("serial=3-1; hardware_version=1.0;\nFC=5; firmname=F;\n" + products);
    ZarvelTest::expectRenamedDuringRunKept("caddow", "codemeter-dump", longDump, goodDump(),
                                           GetParam().format, GetParam().remade);
}
INSTANTIATE_TEST_SUITE_P(Caddow, RenamedDuringRun,
                         testing::Values(RenamedCase{"csv", "csv", false},
                                         RenamedCase{"csv remade", "csv", true},
                                         RenamedCase{"zarvel", "zarvel", false},
                                         RenamedCase{"zarvel remade", "zarvel", true}),
                         caseName<RenamedCase>);

// Dumps of the program's kind that cannot be converted.
std::vector<std::string> badDumps() {
    return {dump("serial=3-1;\nFC=1; firmname=F;\n")};
}

ZARVEL_POLL_PARSER_SOURCE_SUITES(Caddow);
ZARVEL_POLL_PARSER_OTHER_KIND_SUITES(Caddow, "corbly");

} // namespace
} // namespace CaddowTest
