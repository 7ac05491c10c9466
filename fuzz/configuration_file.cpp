// The configuration-file parser: any bytes as a configuration file, loaded into the
// configuration base as the framework programs load theirs.

#include "FuzzScratch.h"

#include "ConfBase.h"
#include "ConfFile.h"
#include "Exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ZarvelFuzz::scratchFile("input.zconf", data, size);
    ZarvelCorelib::ConfBase base;
    ZarvelCorelib::ConfFile file;
    try {
        file.load(path, true);
    } catch (const ZarvelCorelib::Exception&) {
        // A file that does not parse is refused with an error: that is all.
    }
    return 0;
}
