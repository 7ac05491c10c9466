// Writing and then verifying one data log of many records, against `md5sum` of the same
// file. Not a test: run it by hand on a Release build.
//
//   datalog_benchmark DIR [RECORDS]     (ZARVEL_SIGNATURE_KEYS must name a key file;
//                                        RECORDS defaults to one million)
//
// The data log is left in DIR for inspection.

#include "DataLog.h"
#include "FileTools.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/resource.h>

using namespace ZarvelCorelib;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long maxResidentKilobytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void report(const char* what, std::uint64_t bytes, double seconds) {
    std::printf("%-36s %8.3f s %9.1f MB/s\n", what, seconds, double(bytes) / 1e6 / seconds);
}

std::string writeLog(const std::string& directory, unsigned long records) {
    DataLog log;
    log.setLogType(DataLog::LogTypeRecords);
    log.setSource("Bench", "records", "sample", TimeSpan(3600000), TimeSpan(3600000), 1);
    log.parseColumns("time:time|host:string|serial:string::*|count:int32:sum|state:int32");
    log.setRotationMode(DataLog::RotateByRecordTime);
    log.makeReadyToOpenWriteFile(directory, "Zarvel", true, false);
    // Every record within one hour, so that the whole run is one file.
    const std::uint64_t hour = (DateTime::now().getMilliseconds() / 3600000) * 3600000;
    // The texts of a record made as a caller would: the host once, the serial number
    // written in place after its prefix and handed over as a view.
    const std::string host = "host-17.lab.example";
    char serial[32] = "SN-";
    for (unsigned long n = 0; n < records; ++n) {
        log.setTimeField(0, hour + n * 3600000 / (records + 1));
        log.setField(1, host);
        const char* serialEnd = std::to_chars(serial + 3, serial + sizeof serial, n).ptr;
        log.setField(2, std::string_view(serial, static_cast<std::size_t>(serialEnd - serial)));
        log.setField(3, static_cast<std::int32_t>(n));
        log.setField(4, static_cast<std::int32_t>(n % 7));
        log.write(true);
    }
    log.closeFile(false);
    return log.getFinishedPath();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [RECORDS]\n", argv[0]);
        return 2;
    }
    const unsigned long records = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    try {
        Clock::time_point start = Clock::now();
        const std::string path = writeLog(argv[1], records);
        const double writeSeconds = secondsSince(start);
        const std::uint64_t bytes = FileTools::fileSize(path);
        std::printf("%lu records, %llu bytes: %s\n", records, static_cast<unsigned long long>(bytes),
                    path.c_str());
        report("write and sign", bytes, writeSeconds);

        start = Clock::now();
        DataLog reader;
        reader.openFileForReading(path);
        const double verifySeconds = secondsSince(start);
        report(reader.isSignatureInvalid() ? "verify (signature INVALID)" : "verify (signature valid)", bytes,
               verifySeconds);
        reader.closeFile(false);

        start = Clock::now();
        const std::string command = "md5sum '" + path + "' > /dev/null";
        if (std::system(command.c_str()) == 0)
            report("md5sum of the same file", bytes, secondsSince(start));
        std::printf("peak resident memory: %ld KB\n", maxResidentKilobytes());
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.getMessage(true).c_str());
        return 1;
    }
    return 0;
}
