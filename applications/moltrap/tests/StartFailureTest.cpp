// The failures that end moltrap before its run or outside its run's log: each exits with
// its code and says what failed and why in one line on standard error (the cases are shared
// by the framework programs).

#include "FrameworkFailures.h"
#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

namespace MoltrapTest {
namespace {

const ZarvelTest::FrameworkProgram moltrap = {
    "moltrap",
    "Moltrap",
    {"--srcdir", "{root}/src", "--trgdir", "{root}/out", "--format", "csv", "--srcfilehandling", "leave"},
    0,
    "",
    true,
    true};

struct GoodRun : Sandbox {
    GoodRun() { addDump(twoBoxes); }
};

ZARVEL_FRAMEWORK_FAILURE_SUITE(Moltrap, moltrap, GoodRun);

} // namespace
} // namespace MoltrapTest
