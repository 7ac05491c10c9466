// The stand-in program's command line: help and mistakes end at once instead of listening.

#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string outStart; // what standard output begins with
    std::string err;
};

TEST(StandinProgram, HelpAndMistakesEndAtOnce) {
    // In "help after options" the pair --sessions 2 is taken first, so --help is met as the third
    // argument.
    const CommandCase cases[] = {
        {"help", {"--help"}, 0, "Usage: zarvel-collector-standin [--port N]", ""},
        {"help after options", {"--sessions", "2", "--help"}, 0, "Usage: zarvel-collector-standin", ""},
        {"option without value",
         {"--sessions"},
         2,
         "",
         "zarvel-collector-standin: --sessions needs a value (see --help)\n"},
        {"unknown option", {"-x", "1"}, 2, "", "zarvel-collector-standin: unknown option -x (see --help)\n"},
    };
    for (const CommandCase& c : cases) {
        std::vector<std::string> argv{ZarvelTest::programPath("zarvel-collector-standin")};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ZarvelTest::ProcessResult result = ZarvelTest::runProcess(argv, {}, "", "", 10);
        EXPECT_FALSE(result.timedOut) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        // compare cuts its range to the output's length, so output shorter than outStart is a
        // mismatch and not an exception.
        EXPECT_EQ(result.out.compare(0, c.outStart.size(), c.outStart), 0) << c.name << ": " << result.out;
        // An empty outStart matches any output above, so the mistakes need this check that nothing
        // was printed.
        if (c.outStart.empty()) {
            EXPECT_EQ(result.out, "") << c.name;
        }
        EXPECT_EQ(result.err, c.err) << c.name;
    }
}

} // namespace
