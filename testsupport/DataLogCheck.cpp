/*
 * Runs a poll parser on a dump with a chosen time and checks the data logs it leaves in the target
 * directory. The check for a single log works out the expected name, meta entries and records from
 * the time in range, then hands them to the general check, which pairs files and expectations by
 * sorted position.
 */
#include "DataLogCheck.h"

#include "DataLog.h"
#include "FileContents.h"

#include <gtest/gtest.h>

namespace ZarvelTest {

// The limits are those of a signed 64-bit count, cut at 0 below: one past the largest count stays
// at the largest, and one below the smallest gives 0.
std::vector<TimeAtTheLimits> timesAtTheLimits() {
    const std::uint64_t largest = 9223372036854775807ULL;
    return {{"negative", "-5", 0},
            {"just below zero", "-1", 0},
            {"zero", "0", 0},
            {"below the smallest count", "-9223372036854775809", 0},
            {"the largest count", "9223372036854775807", largest},
            {"just beyond the largest count", "9223372036854775808", largest}};
}

void expectOneDataLogAtTime(PollParserSandbox& sandbox, const TimeAtTheLimits& time,
                            const std::string& dumpText, const std::vector<std::string>& arguments,
                            const std::string& base, const std::vector<std::string>& columns,
                            std::map<std::string, std::string> meta,
                            const std::function<std::vector<std::string>(const std::string&)>& recordsAt) {
    DumpMeta dumpMeta;
    dumpMeta.time = time.text;
    sandbox.addDump(dumpText, dumpMeta);
    const ProcessResult result = sandbox.convert("zarvel", arguments);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    const std::uint64_t milliseconds = time.milliseconds;
    meta["source.time"] = std::to_string(milliseconds);
    // The name holds the start of the hour, while the meta entry and the records keep the full
    // time. For the largest count the remainder is 775807, so the name holds 9223372036854000000.
    const std::string name =
        "Zarvel-" + base + "-" + std::to_string(milliseconds - milliseconds % 3600000) + "-00.data";
    expectDataLogs(sandbox, sandbox.targetDir(), name, columns,
                   {{meta, recordsAt(std::to_string(milliseconds))}});
}

void expectDataLogs(const PollParserSandbox& sandbox, const std::string& directory,
                    const std::string& namePrefix, const std::vector<std::string>& columns,
                    const std::vector<ExpectedDataLog>& logs) {
    const std::vector<std::string> names = sandbox.names(directory);
    // Stops here on a different count, since the loop uses one index for both lists.
    ASSERT_EQ(names.size(), logs.size());
    sandbox.shareKeysWithThisProcess();
    for (std::size_t n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names[n]);
        EXPECT_EQ(names[n].compare(0, namePrefix.size(), namePrefix), 0);
        EXPECT_EQ(names[n].substr(names[n].size() - 5), ".data");
        const std::string path = directory + "/" + names[n];
        ZarvelCorelib::DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(path));
        EXPECT_FALSE(reader.isSignatureInvalid());
        // Only the entries listed are compared; further meta entries in the log do not fail the
        // check.
        for (const auto& entry : logs[n].meta)
            EXPECT_EQ(reader.getMeta(entry.first), entry.second) << entry.first;
        std::vector<std::string> actualColumns;
        for (const auto& column : reader.getColumns())
            actualColumns.push_back(column.name + ":" +
                                    ZarvelCorelib::DataCommons::columnTypeName(column.type));
        EXPECT_EQ(actualColumns, columns);
        reader.closeFile(true);
        EXPECT_EQ(recordLines(readFile(path)), logs[n].records);
    }
}

} // namespace ZarvelTest
