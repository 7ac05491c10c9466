// The failures that end caddow before its run or outside its run's log: each exits with
// its code and says what failed and why in one line on standard error (the cases are shared
// by the framework programs).

#include "CodeMeterFixtures.h"
#include "FrameworkFailures.h"

#include <gtest/gtest.h>

namespace CaddowTest {
namespace {

const ZarvelTest::FrameworkProgram caddow = {
    "caddow",
    "Caddow",
    {"--srcdir", "{root}/src", "--trgdir", "{root}/out", "--format", "csv", "--srcfilehandling", "leave"},
    0,
    "",
    true,
    true};

// One small container: each converted line costs the converter's wait.
struct GoodRun : Sandbox {
    GoodRun() {
        addDump(dump("serial=3-1; hardware_version=1.0;\nFC=1; firmname=F;\n"
                     "PC=2; used=0; total=1; ProductItemText=P\n"));
    }
};

ZARVEL_FRAMEWORK_FAILURE_SUITE(Caddow, caddow, GoodRun);

} // namespace
} // namespace CaddowTest
