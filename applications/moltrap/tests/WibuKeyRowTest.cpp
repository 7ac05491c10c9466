// The CSV line of a row against the plain form of its layout: the values as CSV fields
// joined by StringTools::join, with the time column as StringTools::toString prints it.
// Rows with empty values (which join leaves without a comma while nothing precedes them)
// and values that need quotes are drawn at random.

#include "WibuKeyRow.h"
#include "CSVWriter.h"
#include "StringTools.h"
#include "UnixSeconds.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Zarvel::CSVWriter;
using Zarvel::WibuKeyRow;
namespace StringTools = ZarvelCorelib::StringTools;

std::string joinedFields(const std::vector<std::string_view>& values) {
    std::vector<std::string> fields;
    for (const std::string_view value : values)
        fields.push_back(CSVWriter::field(std::string(value)));
    return StringTools::join(fields, ',');
}

std::string plainLine(const WibuKeyRow& row, bool sameHost, bool sameBox) {
    std::string line;
    if (sameBox) {
        line = std::string(13, ',');
    } else {
        line = sameHost ? std::string(9, ',')
                        : joinedFields({row.host, row.os, row.tz, row.dllVersion, row.dllDate, row.dllBuild,
                                        row.driverVersion, row.driverDate, row.driverBuild}) +
                              ",";
        const auto seconds = static_cast<std::int32_t>(Zarvel::unixSecondsOf(StringTools::toInt64(row.time)));
        const std::string secondsText = StringTools::toString(seconds);
        line += joinedFields({secondsText, row.port, row.serial, row.hardwareVersion}) + ",";
    }
    return line + joinedFields({row.usageId, row.type, row.firmCode, row.userCode, row.additionalData2,
                                row.additionalData1, row.limitEntry, row.expirationDate});
}

TEST(WibuKeyRowLine, MatchesTheJoinedFieldsOnRandomRows) {
    std::mt19937 random(20261217);
    const std::vector<std::string> texts = {"", "", "LPT1", "10-1234567", "a,b", "say \"hi\"", "x\ny", "7"};
    const std::vector<std::string> times = {
        "3913142400000", "0", "", "62135596800000", "99999999999999999", "-5", "3913142400999"};
    // The row's values are views: they stay in `texts`.
    auto text = [&]() -> const std::string& { return texts[random() % texts.size()]; };
    // One row for all rounds, as the program keeps one: each round sets all its values.
    WibuKeyRow row;
    for (int round = 0; round < 2000; ++round) {
        for (std::string_view* value : {&row.host,
                                        &row.os,
                                        &row.tz,
                                        &row.dllVersion,
                                        &row.dllDate,
                                        &row.dllBuild,
                                        &row.driverVersion,
                                        &row.driverDate,
                                        &row.driverBuild,
                                        &row.port,
                                        &row.serial,
                                        &row.hardwareVersion,
                                        &row.usageId,
                                        &row.type,
                                        &row.firmCode,
                                        &row.userCode,
                                        &row.additionalData2,
                                        &row.additionalData1,
                                        &row.limitEntry,
                                        &row.expirationDate})
            *value = text();
        row.time = times[random() % times.size()];
        const bool sameHost = random() % 2 == 0;
        const bool sameBox = random() % 3 == 0;
        std::string line = "left over";
        row.csvLine(line, sameHost, sameBox);
        EXPECT_EQ(plainLine(row, sameHost, sameBox), line);
    }
}

TEST(CSVWriterNumber, PrintsAsToStringDoes) {
    for (long long value : {0LL, 7LL, -1LL, 1704067200LL, -2147483648LL, 9223372036854775807LL,
                            static_cast<long long>(-9223372036854775807LL - 1)}) {
        std::string text = "x";
        CSVWriter::appendNumber(text, value);
        EXPECT_EQ("x" + StringTools::toString(value), text);
    }
}

} // namespace
