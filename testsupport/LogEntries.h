#pragma once
// The entries of a framework program's log file, for tests that check what a run logged.

#include <string>
#include <vector>

namespace ZarvelTest {

// The texts of the log's entries of one level field ("ERROR   ", "debug   ", ...) and of one
// module, in file order; none when there is no log file.
std::vector<std::string> loggedTexts(const std::string& logFile, const std::string& levelField,
                                     const std::string& module);

} // namespace ZarvelTest
