#include "CsvOutputNames.h"

#include "StatusFileWrite.h"
#include "StringTools.h"

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

std::string csvFileName(const std::string& device, std::int64_t month, std::int64_t year) {
    return device + "-" + StringTools::toString(month) + "-" + StringTools::toString(year) + ".csv";
}

namespace {

// A decimal number as StringTools::toString writes one: an optional '-', then digits
// without a leading zero; read from `at` up to the character `end`.
bool readNumber(const std::string& text, std::size_t& at, char end, std::int64_t& value) {
    const std::size_t close = text.find(end, at + 1);
    if (close == std::string::npos || close - at > 19)
        return false;
    const std::string digits = text.substr(at, close - at);
    value = StringTools::toInt64(digits);
    at = close + 1;
    return StringTools::toString(value) == digits;
}

} // namespace

bool isCsvFileName(const std::string& name, const std::string& device) {
    const std::string start = device + "-";
    if (name.compare(0, start.size(), start) != 0)
        return false;
    std::size_t at = start.size();
    std::int64_t month = 0;
    std::int64_t year = 0;
    // The form the name is made in, and nothing else: "<device>-<month>-<year>.csv".
    return readNumber(name, at, '-', month) && readNumber(name, at, '.', year) && month >= 1 && month <= 12 &&
           csvFileName(device, month, year) == name;
}

bool isCsvOutputName(const std::string& name, const CsvOutputNames& names) {
    return name == names.statusFile || name == statusTemporaryPath(names.statusFile) ||
           isCsvFileName(name, names.device);
}

} // namespace Zarvel
