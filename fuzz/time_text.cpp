// The time-text parsers of the core library: any text as a date-time, a zone (at three
// instants, the top of the range among them), a duration and a month name; each value
// read is used once (printed, converted, asked for its offset).

#include "FuzzScratch.h"

#include "DateTime.h"
#include "DateTimeDetails.h"
#include "TimeSpan.h"
#include "TimeZone.h"

#include <limits>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace ZarvelCorelib;

    DateTimeDetails details;
    if (details.parse(text)) {
        const DateTime instant = details.toDateTime();
        instant.toString(true, false, true);
    }
    const DateTime instants[] = {DateTime(0), DateTime(3913606800000ULL),
                                 DateTime(std::numeric_limits<std::uint64_t>::max())};
    for (const DateTime& at : instants) {
        TimeZone zone;
        zone.parse(text, at);
        zone.toString();
        zone.offsetText(at, false);
        zone.localDaylightState(at);
    }
    TimeZone fixed;
    fixed.parseFixed(text);
    fixed.offsetAt(instants[1]);
    TimeSpan span(text);
    span.toString();
    DateTime::monthFromName(text);
    return 0;
}
