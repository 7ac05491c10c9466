// The data-log reader: any bytes as a data log (plain, or gzip when they start with the
// gzip magic), opened with its signature check and read to its end.

#include "FuzzScratch.h"

#include "DataLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool gzip = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    const std::string path = ZarvelFuzz::scratchFile(gzip ? "input.data.gz" : "input.data", data, size);
    ZarvelCorelib::DataLog log;
    try {
        if (log.openFileForReading(path)) {
            if (log.getLogType() == ZarvelCorelib::DataLog::LogTypeRaw) {
                for (;;) {
                    log.read();
                    log.getLine();
                }
            }
        }
    } catch (const ZarvelCorelib::Exception&) {
        // The end of the data, or a file that is no data log.
    }
    try {
        if (log.hasFile())
            log.closeFile(true);
    } catch (const ZarvelCorelib::Exception&) {
    }
    return 0;
}
