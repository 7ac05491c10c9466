// The Vector dump converter: any bytes as a raw data log holding a Vector dump, converted
// into the node tree as vennick converts each source file, and the tree walked.

#include "FuzzConverter.h"

#include "RawPollCvtrVector.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZarvelFuzz::convertInput<Zarvel::RawPollCvtrVector>(
        data, size,
        {"version", "channels", "serial", "hardware_type", "hardware_name", "driver", "license", "index"});
    return 0;
}
