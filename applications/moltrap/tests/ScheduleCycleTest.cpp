// The CSV-and-data-log cycle of the README, run as the README shows it (its paths moved
// into a sandbox): an idle cycle, one with a new dump, and one after it.

#include "FileContents.h"
#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

// The script of the README's section on running the poll parsers on a schedule.
std::string readmeCycle() {
    const std::string readme = ZarvelTest::readFile(ZarvelTest::sourceDirectory() + "/README.md");
    const std::size_t start = readme.find("    #!/bin/sh\n    # /usr/local/sbin/zarvel-wibukey-cycle");
    const std::size_t end = readme.find("\n\n", start);
    if (start == std::string::npos || end == std::string::npos)
        return "";
    // Without the code block's indent.
    std::string script;
    for (std::size_t at = start; at < end;) {
        const std::size_t lineEnd = readme.find('\n', at);
        const std::size_t stop = lineEnd == std::string::npos || lineEnd > end ? end : lineEnd;
        script += readme.substr(at + 4, stop - at - 4) + "\n";
        at = stop + 1;
    }
    return script;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

TEST(ScheduleCycle, IdleCycleEndsWith2AndSaysSoForEachRun) {
    Sandbox sandbox;
    std::string script = readmeCycle();
    ASSERT_FALSE(script.empty()) << "no cycle in the README";
    replaceAll(script, "/var/lib/zarvel/raw/wibukey", sandbox.sourceDir());
    replaceAll(script, "/var/lib/zarvel/", sandbox.path(""));
    ZarvelTest::writeFile(sandbox.path("cycle.sh"), script);
    ZarvelTest::Environment environment = sandbox.environment();
    const std::string program = ZarvelTest::programPath("moltrap");
    environment.set["PATH"] = program.substr(0, program.rfind('/')) + ":/usr/bin:/bin";
    const auto cycle = [&] {
        return ZarvelTest::runProcess({"/bin/sh", sandbox.path("cycle.sh")}, environment, sandbox.root(), "",
                                      120);
    };

    // No dump: 2, and each run says that no source file matches its pattern.
    const ZarvelTest::ProcessResult idle = cycle();
    EXPECT_EQ(idle.exitCode, 2) << idle.err;
    EXPECT_EQ(idle.out, "");
    EXPECT_EQ(idle.err, "Moltrap: No source file in the directory \"" + sandbox.sourceDir() +
                            "\" matches the pattern \"*.data\" (only regular files are sources)\n"
                            "Moltrap: No source file in the directory \"" +
                            sandbox.sourceDir() +
                            "\" matches the pattern \"*.parsed\" (only regular files are sources)\n");

    // A new dump: 0, its rows once in each format, the source gone.
    sandbox.addDump(twoBoxes, DumpMeta(), "a.data");
    const ZarvelTest::ProcessResult busy = cycle();
    EXPECT_EQ(busy.exitCode, 0) << busy.err;
    EXPECT_EQ(busy.err, "");
    EXPECT_EQ(sandbox.names(sandbox.sourceDir()), std::vector<std::string>{});
    EXPECT_EQ(sandbox.names(sandbox.path("csv")),
              (std::vector<std::string>{"WibuKey-1-2024.csv", "wibukey.status"}));
    ASSERT_EQ(sandbox.names(sandbox.path("temp")).size(), 1u);

    // Idle again.
    EXPECT_EQ(cycle().exitCode, 2);
}

} // namespace
} // namespace MoltrapTest
