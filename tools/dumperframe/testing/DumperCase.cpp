/*
 * Runs a built dumper as a child process and compares what it leaves behind with a table entry.
 * checkDumperCase turns the entry into files, environment variables and arguments inside a
 * temporary directory, which lives until the checks are done. The other functions build entries or
 * the expected text that tests join into them.
 */
#include "DumperCase.h"

#include "FileContents.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <sys/stat.h>

namespace ZarvelTest {

std::ostream& operator<<(std::ostream& out, const DumperCase& c) {
    return out << c.name;
}

// GoogleTest needs these names to be unique within a suite and made of letters, digits and
// underscores.
std::string dumperCaseName(const testing::TestParamInfo<DumperCase>& info) {
    return info.param.name;
}

DumperCase fullDiskCase(const std::string& program, const std::string& name,
                        const std::optional<std::string>& machine, const std::vector<std::string>& args) {
    return {name,
            machine,
            args,
            "",
            74,
            {program + ": could not write standard output: No space left on device\n"},
            DumperLibrary::StandIn,
            false,
            "/dev/full"};
}

void checkDumperCase(const Dumper& dumper, const DumperCase& c) {
    TempDirectory root;
    Environment env = isolatedEnvironment(root.path());
    // A missing file takes precedence over a description: the variable is set to a path that is
    // never created, and c.machine is ignored.
    if (c.machineFileMissing) {
        env.set[dumper.machineVariable] = root / "no-such-machine.txt";
    } else if (c.machine) {
        writeFile(root / "machine.txt", *c.machine);
        env.set[dumper.machineVariable] = root / "machine.txt";
    }
    // An existing but empty directory becomes the library path, so the program starts normally and
    // fails only when it loads the runtime.
    if (c.library == DumperLibrary::Missing) {
        mkdir((root / "empty").c_str(), 0755);
        env.set["LD_LIBRARY_PATH"] = root / "empty";
    } else if (c.library == DumperLibrary::Incomplete) {
        env.set["LD_LIBRARY_PATH"] = dumper.incompleteLibraryDir;
    }

    std::vector<std::string> argv = {programPath(dumper.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (!c.outputFile.empty())
        argv = withStandardOutputTo(c.outputFile, argv);
    ProcessResult result = runProcess(argv, env, root.path(), "", 30);

    // Compared for redirected cases too, which is why fullDiskCase expects empty output here.
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitCode, c.status);
    if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
    }
    // Each text may stand anywhere in standard error and in any order; further output does not
    // fail the case.
    for (const std::string& text : c.err)
        EXPECT_NE(result.err.find(text), std::string::npos) << "standard error: " << result.err;
}

// Written out independently of printUsage, so a change to the options or their wording there must
// be repeated here. Descriptions start after a 33-character column and one space.
std::string dumperUsage(const std::string& usageName, const std::string& scannedHardware) {
    return "#\n"
           "# Usage: " +
           usageName +
           " [-xh] [--version] [--revision]\n"
           "#\n"
           "# This program scans the system for " +
           scannedHardware +
           "\n"
           "# and prints serial number and contents from each one.\n"
           "#\n"
           "#  -x, --with-exitcode-when-empty    When no dongle is connected, exit with a non-zero code\n"
           "#  --version                         Print version number\n"
           "#  --revision                        Print revision number\n"
           "#  -h, --help                        Print this help and exit\n"
           "#\n";
}

std::string closingLines(const std::string& exitCode) {
    return "#\n# exitcode=" + exitCode + "\n";
}

} // namespace ZarvelTest
