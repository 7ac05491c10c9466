// vintrey: prints the Vector dump of the devices and licences that the Vector XL driver
// library sees, or the usage, version or revision lines, and ends with an exit code.

#include "DumperFrame.h"
#include "VectorLibrary.h"
#include "VectorStatus.h"

namespace {

const DumperProgram Vintrey = {"vintrey", "zarvel_vintrey", "Vector hardware dongles",
                               VintreyExitBadCommandLine};

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<VectorLibrary> library = bindRuntime<VectorLibrary>(Vintrey);
    if (!library)
        return ZarvelPlatform::RuntimeLibrary::MissingExitStatus;
    return runDumper(argc, argv, Vintrey, [&library] { return printVintreyus(*library); });
}
