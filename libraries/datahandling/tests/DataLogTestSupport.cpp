/*
 * Builds the inputs of the data-log tests and takes apart what the logs leave behind. A test fixes
 * its times and sets up a log first, then lets it write, and afterwards reads back names, record
 * lines or error chains to compare. Apart from the test environment registered at load, no state
 * is shared, so the helpers can be called in any order.
 */
#include "DataLogTestSupport.h"

#include "DataLogTestSettings.h"
#include "FileContents.h"
#include "Signature.h"

#include <gtest/gtest.h>

namespace ZarvelTest {

namespace {

// Initialising this constant registers the environment before main runs, early enough for the test
// run to set it up; GoogleTest owns and deletes the object.
const auto* const settings = ::testing::AddGlobalTestEnvironment(new DataLogTestSettings);

// 2024-03-04T00:00:00Z in Unix seconds.
const std::uint64_t day = 1709510400;

} // namespace

std::uint64_t at(int hour, int minute, int second, int millisecond) {
    // The time of day fits an int: at(9, 10) adds 550 minutes, which is 33000000 ms.
    return ZarvelCorelib::DateTime::unixEpoch + day * 1000 +
           static_cast<std::uint64_t>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An empty line is kept but a final line feed adds none: "a\n\nb\n" gives "a", "", "b", and an
    // empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void setUpRecordLog(ZarvelCorelib::DataLog& log, const std::string& columns, std::int64_t interval,
                    std::int64_t period, std::uint64_t sourceTime) {
    log.setLogType(ZarvelCorelib::DataLog::LogTypeRecords);
    log.setSourceMeta("application", "App");
    log.setSourceMeta("module", "mod");
    log.setSourceMeta("datatype", "kind");
    log.setSourceMeta("collection-interval", std::to_string(interval));
    log.setSourceMeta("rotation-period", std::to_string(period));
    log.setSourceMeta("time", std::to_string(sourceTime));
    log.parseColumns(columns);
    log.setRotationMode(ZarvelCorelib::DataLog::RotateByRecordTime);
}

std::string signatureLineOf(const std::string& bytes) {
    ZarvelCorelib::Crypto::Signature signature(2, true);
    signature.reset();
    // The bytes must run up to the signature line, closing empty lines included; the result has no
    // line feed.
    signature.digest(bytes);
    return "@SIGNATURE: " + signature.signature(2, true);
}

std::vector<std::string> recordLinesOf(const std::string& path) {
    std::vector<std::string> lines = linesOf(readFile(path));
    std::vector<std::string> records;
    // With ten lines and "@DATA:" at index 3, indexes 5 and 6 are records. Without "@DATA:" the
    // result is empty, and adding 3 to n instead of subtracting it from the size keeps short files
    // from wrapping below zero.
    std::size_t data = 0;
    while (data < lines.size() && lines[data] != "@DATA:")
        ++data;
    // After "@DATA:" the column line, then the records; the file ends with two empty lines
    // and the signature line.
    for (std::size_t n = data + 2; n + 3 < lines.size(); ++n)
        records.push_back(lines[n]);
    return records;
}

std::string chainOf(const ZarvelCorelib::Exception& error) {
    std::string chain = error.getClassName();
    for (const ZarvelCorelib::Exception* inner = &error; !inner->getNested().empty();
         inner = &inner->getNested()[0])
        chain += "/" + inner->getNested()[0].getClassName();
    return chain;
}

const ZarvelCorelib::Exception& innermostOf(const ZarvelCorelib::Exception& error) {
    // The result refers into the given error, so it must not outlive it.
    const ZarvelCorelib::Exception* inner = &error;
    while (!inner->getNested().empty())
        inner = &inner->getNested()[0];
    return *inner;
}

std::vector<std::string> namesEndingIn(const std::string& directory, const std::string& ending) {
    std::vector<std::string> names;
    // Names keep the order of listDirectory; the size check comes first because the subtraction
    // would wrap for a name shorter than the ending.
    for (const std::string& name : listDirectory(directory))
        if (name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    return names;
}

} // namespace ZarvelTest
