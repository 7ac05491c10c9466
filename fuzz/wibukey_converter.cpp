// The WibuKey dump converter: any bytes as a raw data log holding a WibuKey dump, converted
// into the node tree as moltrap converts each source file, and the tree walked.

#include "FuzzConverter.h"

#include "RawPollCvtrWibuKey.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZarvelFuzz::convertInput<Zarvel::RawPollCvtrWibuKey>(data, size,
                                                         {"port", "serial", "hardware_version", "type",
                                                          "data2", "data1", "add_data_type", "add_data2",
                                                          "add_data1", "version", "date", "build"});
    return 0;
}
