#pragma once
// One end-to-end case of a status dumper: the built program runs with a machine
// description for its stand-in runtime in a fresh directory; standard output, standard
// error and the exit status are compared.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

// The runtime that the program finds on the library path.
enum class DumperLibrary {
    StandIn,
    Missing,   // none at all
    Incomplete // one that lacks an entry point (DUMPER_INCOMPLETE_RUNTIME_DIR)
};

struct DumperCase {
    std::string name;
    std::optional<std::string> machine; // description text; none: the variable is unset
    std::vector<std::string> args;
    std::string out;
    int status;
    std::vector<std::string> err = {}; // texts standard error must hold; none: it stays empty
    DumperLibrary library = DumperLibrary::StandIn;
    bool machineFileMissing = false; // the variable names a file that does not exist
    std::string outputFile = {};     // standard output goes there (out is not read); empty: a pipe
};

std::ostream& operator<<(std::ostream& out, const DumperCase& c);

// The test name of a case.
std::string dumperCaseName(const testing::TestParamInfo<DumperCase>& info);

// The program under test.
struct Dumper {
    std::string program;              // in the build's bin directory
    std::string machineVariable;      // names the description file of the stand-in runtime
    std::string incompleteLibraryDir; // holds the runtime that lacks an entry point
};

// A case whose standard output is /dev/full: the run fails with exit code 74 and says on
// standard error that `program` could not write it.
DumperCase fullDiskCase(const std::string& program, const std::string& name,
                        const std::optional<std::string>& machine, const std::vector<std::string>& args);

// Runs the case and checks its output and exit status.
void checkDumperCase(const Dumper& dumper, const DumperCase& c);

// The usage text of a dumper, from its usage name and what it scans for.
std::string dumperUsage(const std::string& usageName, const std::string& scannedHardware);

// The two closing lines with the exit code.
std::string closingLines(const std::string& exitCode);

} // namespace ZarvelTest
