// The CodeMeter dump converter: any bytes as a raw data log holding a CodeMeter dump,
// converted into the node tree as caddow converts each source file, and the tree walked.
// The converter's wait after every step is set to zero, so that each input takes only the
// time of its conversion.

#include "FuzzConverter.h"

#include "RawPollCvtrCodeMtr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    Zarvel::RawPollCvtrCodeMtr::setStepWaitMilliseconds(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZarvelFuzz::convertInput<Zarvel::RawPollCvtrCodeMtr>(data, size,
                                                         {"version", "date", "build", "serial_number",
                                                          "firm_code", "firm_name", "product_code", "used",
                                                          "total", "product_item_text", "minimal_version"});
    return 0;
}
