// The time-text parsers of the sending client: any text as a date-time and as a zone rule
// (the form of ZARVEL_TZ); each value read is used once (printed, broken down, asked for
// its offset and daylight state).

#include "FuzzScratch.h"

#include "DateTime.h"
#include "ZoneRule.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Zarvel::DateTime instant(text);
    instant.toString(false, true);
    instant.toString(true, true);
    instant.breakDown();
    const Zarvel::ZoneRule rule = Zarvel::ZoneRule::parse(text);
    for (std::int64_t at : {std::int64_t(0), std::int64_t(1700000000), std::int64_t(2147483647)}) {
        rule.offsetAt(at);
        rule.dstState(at);
    }
    return 0;
}
