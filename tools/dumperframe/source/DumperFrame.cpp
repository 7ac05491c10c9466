/*
 * Takes a dumper from its command line to its process status: the options are parsed, then the
 * usage, the version and revision lines or the scan's own output is printed. Every path then frees
 * the table, prints the closing lines and finishes the output, whose failure overrides the result.
 * The option entries are globals shared with the scan, usable only between the building and the
 * freeing of the table.
 */
#include "DumperFrame.h"

#include "DumperOptions.h"
#include "FileError.h"
#include "StandardOutput.h"

#include <cstdio>

struct arg_lit* withExitCodeWhenEmpty;
struct arg_lit* version;
struct arg_lit* revision;
struct arg_lit* help;
struct arg_end* end;

using ZarvelPlatform::printOutput;

namespace {

const char* const VersionText = "6.3.0.0";
const int RevisionNumber = 18306;
const int MaxErrors = 20;

void printUsage(const DumperProgram& program, void** argtable) {
    printOutput("#\n# Usage: %s", program.usageName);
    arg_print_syntax(stdout, argtable, "\n#\n");
    printOutput("# This program scans the system for %s\n", program.scannedHardware);
    printOutput("# and prints serial number and contents from each one.\n#\n");
    arg_print_glossary(stdout, argtable, "#  %-33s %s\n");
    printOutput("#\n");
    arg_print_errors(stdout, end, "# error");
}

} // namespace

void reportMissingRuntime(const DumperProgram& program, const ZarvelPlatform::RuntimeLibrary::Error& error) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.what());
}

int runDumper(int argc, char** argv, const DumperProgram& program, const std::function<RunResult()>& scan) {
    withExitCodeWhenEmpty =
        arg_lit0("x", "with-exitcode-when-empty", "When no dongle is connected, exit with a non-zero code");
    version = arg_lit0(nullptr, "version", "Print version number");
    revision = arg_lit0(nullptr, "revision", "Print revision number");
    help = arg_lit0("h", "help", "Print this help and exit");
    end = arg_end(MaxErrors);
    // end must stand last: argtable2 recognises the end of the table by it.
    void* argtable[] = {withExitCodeWhenEmpty, version, revision, help, end};
    const size_t argtableSize = sizeof argtable / sizeof argtable[0];

    RunResult result;
    if (arg_nullcheck(argtable) != 0) {
        // Without a complete table nothing can be parsed.
        printOutput("# error: insufficient memory\n");
        result.exitCode = ExitOutOfMemory;
    } else {
        int errors = arg_parse(argc, argv, argtable);
        // Help skips the scan but does not hide errors: --help -z prints the usage and the error,
        // and ends with badCommandLineExitCode.
        if (help->count > 0 || errors > 0) {
            printUsage(program, argtable);
            result.exitCode = errors > 0 ? program.badCommandLineExitCode : ExitSuccess;
        } else {
            if (revision->count > 0)
                printOutput("# revision=%d\n", RevisionNumber);
            if (version->count > 0)
                printOutput("# version=%s\n", VersionText);
            if (revision->count == 0 && version->count == 0)
                result = scan();
        }
    }

    // Freed only after the scan, which may read the options; result holds plain values and does
    // not depend on the table.
    arg_freetable(argtable, argtableSize);
    // Shows the code before it is cut to 8 bits: 256 is printed as 256, while the process ends
    // with 255.
    printOutput("#\n# exitcode=%d\n", result.exitCode);
    // What was printed is the program's result: when it did not reach its file, the run
    // failed, whatever the scan found.
    if (!ZarvelPlatform::finishOutput()) {
        std::fprintf(stderr, "%s: could not write standard output: %s\n", program.name,
                     ZarvelPlatform::lastFileErrorText().c_str());
        return ExitOutputFailed;
    }
    return processStatus(result);
}
