#pragma once
// The scratch machine of the moltrap end-to-end tests: a poll-parser sandbox that runs
// moltrap over raw WibuKey dumps.

#include "PollParserSandbox.h"

#include <string>

namespace MoltrapTest {

using ZarvelTest::caseName;
using ZarvelTest::Dump;
using ZarvelTest::DumpMeta;
using ZarvelTest::metaTime;
using ZarvelTest::recordLines;
using ZarvelTest::runChecked;

// A dump as wexlo prints it: the dll and driver lines, the box lines given, and the two
// closing lines.
std::string dump(const std::string& boxLines);

class Sandbox : public ZarvelTest::PollParserSandbox {
public:
    Sandbox() : PollParserSandbox("moltrap", "wibukey-dump") {}
};

} // namespace MoltrapTest
