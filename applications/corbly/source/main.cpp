// corbly: the CodeMeter status collector.

#include "CodeMeterRuntime.h"
#include "Corbly.h"
#include "FrameworkMain.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // The runtime is bound before anything else, as a program linked against it would be.
    std::unique_ptr<Zarvel::CodeMeterRuntime> runtime;
    try {
        runtime = std::make_unique<Zarvel::CodeMeterRuntime>();
    } catch (const ZarvelPlatform::RuntimeLibrary::Error& error) {
        std::fprintf(stderr, "corbly: %s\n", error.what());
        return ZarvelPlatform::RuntimeLibrary::MissingExitStatus;
    }
    return ZarvelCorelib::frameworkMain<Zarvel::corbly>(argc, argv, *runtime);
}
