// Writes the source files of a poll parser's benchmark: COUNT raw data logs of data type
// DATATYPE in DIR, each holding the dump read from DUMPFILE, of one host (or of HOSTS hosts)
// polled every INTERVAL milliseconds (default five minutes) from OFFSET milliseconds after
// 2024-01-01T00:00Z (default 0), as the collection service would have stored them. The
// hosts are all polled at one time in each round, or with "own" each at its own time of the
// interval (host k at k * INTERVAL / HOSTS), so that each host's data logs have stems of
// their own.
//
//   raw_dump_files COUNT DIR DUMPFILE DATATYPE [HOSTS [INTERVAL [OFFSET [own]]]]

#include "DataLog.h"
#include "Exception.h"
#include "StringTools.h"
#include "TimeSpan.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace ZarvelCorelib;

int main(int argc, char** argv) {
    if (argc < 5 || argc > 9 || (argc == 9 && std::string(argv[8]) != "own")) {
        std::cerr << "usage: raw_dump_files COUNT DIR DUMPFILE DATATYPE [HOSTS [INTERVAL [OFFSET [own]]]]\n";
        return 2;
    }
    const long count = std::stol(argv[1]);
    const long hosts = argc > 5 ? std::stol(argv[5]) : 1;
    const std::int64_t interval = argc > 6 ? std::stoll(argv[6]) : 300000;
    const std::uint64_t offset = argc > 7 ? std::stoull(argv[7]) : 0;
    const bool ownTimes = argc > 8;
    if (hosts < 1 || interval < 1) {
        std::cerr << "raw_dump_files: HOSTS and INTERVAL must be at least 1\n";
        return 2;
    }
    const std::string directory = argv[2];
    const std::string dataType = argv[4];
    std::ifstream input(argv[3], std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    if (lines.empty()) {
        std::cerr << "raw_dump_files: no dump in " << argv[3] << "\n";
        return 2;
    }
    // 2024-01-01T00:00:00Z in DateTime milliseconds.
    const std::uint64_t start = 3913142400000ULL + offset;
    try {
        for (long n = 0; n < count; ++n) {
            DataLog log;
            log.setLogType(DataLog::LogTypeRaw);
            log.setSource("Collector", "license", dataType, TimeSpan(interval), TimeSpan(0), 1);
            // Each round polls every host, at one time or each at its own.
            const long host = n % hosts;
            log.setSourceMeta("host", hosts == 1 ? std::string("benchhost")
                                                 : "benchhost" + StringTools::toString(host));
            const std::uint64_t own = ownTimes ? static_cast<std::uint64_t>(host * interval / hosts) : 0;
            log.setSourceMeta("time", StringTools::toString(static_cast<unsigned long long>(
                                          start + (n / hosts) * interval + own)));
            log.makeReadyToOpenWriteFile(directory, "Zarvel", true, false);
            log.openWriteFile(DataLog::OpenNew, DateTime(0));
            log.writeDataHeader();
            for (const std::string& line : lines)
                log.writeRaw(line);
            if (!log.closeFile(false)) {
                std::cerr << "raw_dump_files: file " << n << " not finished\n";
                return 2;
            }
        }
    } catch (const Exception& failure) {
        std::cerr << "raw_dump_files:" << failure.getMessage(true) << "\n";
        return 2;
    }
    return 0;
}
