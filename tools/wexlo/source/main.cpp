// wexlo: prints the WibuKey dump of the dongles that the WibuKey runtime sees, or the
// usage, version or revision lines, and ends with an exit code.

#include "ExitStatus.h"
#include "WexloOptions.h"
#include "WibuKeyRuntime.h"
#include "WibuKeyStatus.h"

#include <cstdio>
#include <memory>

struct arg_lit* withExitCodeWhenEmpty;
struct arg_lit* version;
struct arg_lit* revision;
struct arg_lit* help;
struct arg_end* end;

namespace {

const char* const ProgramName = "wexlo";
const char* const VersionText = "6.3.0.0";
const int RevisionNumber = 18306;
const int MaxErrors = 20;

void printUsage(void** argtable) {
    std::printf("#\n# Usage: %s", ProgramName);
    arg_print_syntax(stdout, argtable, "\n#\n");
    std::printf("# This program scans the system for WibuKey hardware dongles\n");
    std::printf("# and prints serial number and contents from each one.\n#\n");
    arg_print_glossary(stdout, argtable, "#  %-33s %s\n");
    std::printf("#\n");
    arg_print_errors(stdout, end, "# error");
}

} // namespace

int main(int argc, char** argv) {
    // The runtime is bound before anything else, as a program linked against it would be.
    std::unique_ptr<WibuKeyRuntime> runtime;
    try {
        runtime = std::make_unique<WibuKeyRuntime>();
    } catch (const ZarvelPlatform::RuntimeLibrary::Error& error) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
        return ZarvelPlatform::RuntimeLibrary::MissingExitStatus;
    }

    withExitCodeWhenEmpty =
        arg_lit0("x", "with-exitcode-when-empty", "When no dongle is connected, exit with a non-zero code");
    version = arg_lit0(nullptr, "version", "Print version number");
    revision = arg_lit0(nullptr, "revision", "Print revision number");
    help = arg_lit0("h", "help", "Print this help and exit");
    end = arg_end(MaxErrors);
    void* argtable[] = {withExitCodeWhenEmpty, version, revision, help, end};
    const size_t argtableSize = sizeof argtable / sizeof argtable[0];

    RunResult result;
    if (arg_nullcheck(argtable) != 0) {
        // Without a complete table nothing can be parsed.
        std::printf("# error: insufficient memory\n");
        result.exitCode = ExitOutOfMemory;
    } else {
        int errors = arg_parse(argc, argv, argtable);
        if (help->count > 0 || errors > 0) {
            printUsage(argtable);
            result.exitCode = errors > 0 ? ExitBadCommandLine : ExitSuccess;
        } else {
            if (revision->count > 0)
                std::printf("# revision=%d\n", RevisionNumber);
            if (version->count > 0)
                std::printf("# version=%s\n", VersionText);
            if (revision->count == 0 && version->count == 0)
                result = printWibuKeyStatus(*runtime);
        }
    }

    arg_freetable(argtable, argtableSize);
    std::printf("#\n# exitcode=%d\n", result.exitCode);
    return processStatus(result);
}
