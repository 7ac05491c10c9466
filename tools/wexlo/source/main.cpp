// wexlo: prints the WibuKey dump of the dongles that the WibuKey runtime sees, or the
// usage, version or revision lines, and ends with an exit code.

#include "DumperFrame.h"
#include "WibuKeyRuntime.h"
#include "WibuKeyStatus.h"

namespace {

const DumperProgram Wexlo = {"wexlo", "wexlo", "WibuKey hardware dongles", WexloExitBadCommandLine};

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<WibuKeyRuntime> runtime = bindRuntime<WibuKeyRuntime>(Wexlo);
    if (!runtime)
        return ZarvelPlatform::RuntimeLibrary::MissingExitStatus;
    return runDumper(argc, argv, Wexlo, [&runtime] { return printWibuKeyStatus(*runtime); });
}
