// zarvel-rawlog: wraps a dump (a file or standard input) as a raw data log: the meta block
// with "log.type" "raw" and the source entries, "@DATA:", every line of the dump as it
// is, and the signature line. Prints the final path of the data log.
//
//   zarvel-rawlog --savedir DIR --application NAME --module NAME --datatype NAME
//                 [--lead WORD] [--interval MS] [--period MS] [--meta KEY=VALUE]...
//                 [--input FILE]
//
// --meta sets a further "source." entry (or replaces one, such as host or time). Exit
// code 0 when the data log is finished, 2 for a bad command line or any error, which is
// said in one line on standard error; a data log that could not be finished is removed.

#include "ConsoleOutput.h"
#include "DataLog.h"
#include "Exception.h"
#include "FileError.h"
#include "FileTools.h"
#include "Signals.h"
#include "StringTools.h"
#include "TimeSpan.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace ZarvelCorelib;

namespace {

const char* const usage =
    "usage: zarvel-rawlog --savedir DIR --application NAME --module NAME --datatype NAME\n"
    "                     [--lead WORD] [--interval MS] [--period MS] [--meta KEY=VALUE]...\n"
    "                     [--input FILE]\n";

struct Options {
    std::map<std::string, std::string> values{{"lead", "Zarvel"}, {"interval", "0"}, {"period", "0"}};
    std::vector<std::pair<std::string, std::string>> meta;
};

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    static const char* const names[] = {"savedir", "application", "module", "datatype",
                                        "lead",    "interval",    "period", "input"};
    for (int n = 1; n < argc; ++n) {
        std::string argument = argv[n];
        if (argument.compare(0, 2, "--") != 0 || n + 1 >= argc) {
            error = "unexpected argument \"" + argument + "\"";
            return false;
        }
        std::string name = argument.substr(2);
        std::string value = argv[++n];
        if (name == "meta") {
            std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--meta needs KEY=VALUE";
                return false;
            }
            options.meta.emplace_back(value.substr(0, equals), value.substr(equals + 1));
            continue;
        }
        bool known = false;
        for (const char* known_name : names)
            known = known || name == known_name;
        if (!known) {
            error = "unknown option \"" + argument + "\"";
            return false;
        }
        options.values[name] = value;
    }
    for (const char* required : {"savedir", "application", "module", "datatype"})
        if (options.values[required].empty()) {
            error = std::string("--") + required + " is required";
            return false;
        }
    for (const char* number : {"interval", "period"})
        if (!isNumber(options.values[number])) {
            error = std::string("--") + number + " needs a number of milliseconds";
            return false;
        }
    return true;
}

// The whole input; a dump is small, and a dump that cannot be read completely must not
// become a finished data log.
bool readInput(std::FILE* input, std::string& text) {
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, input)) > 0)
        text.append(buffer, count);
    return !std::ferror(input);
}

// Every line of the dump as it is, carriage returns included; the last line needs no
// line feed.
void writeLines(const std::string& text, DataLog& log) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        log.writeRaw(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // A write beyond a file-size limit fails and is reported like one on a full disk.
    ZarvelPlatform::ignoreFileSizeSignal();
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::cerr << "zarvel-rawlog: " << error << "\n" << usage;
        return 2;
    }
    std::FILE* input = stdin;
    const std::string inputPath = options.values["input"];
    if (!inputPath.empty() && (input = FileTools::openRead(inputPath)) == nullptr) {
        std::cerr << "zarvel-rawlog: cannot open \"" << inputPath
                  << "\": " << ZarvelPlatform::lastFileErrorText() << "\n";
        return 2;
    }
    std::string text;
    const bool complete = readInput(input, text);
    if (input != stdin)
        std::fclose(input);
    if (!complete) {
        std::cerr << "zarvel-rawlog: cannot read the input\n";
        return 2;
    }
    DataLog log;
    // The working file that this run made, while it is not finished.
    std::string working;
    try {
        log.setLogType(DataLog::LogTypeRaw);
        log.setSource(options.values["application"], options.values["module"], options.values["datatype"],
                      TimeSpan(StringTools::toInt64(options.values["interval"])),
                      TimeSpan(StringTools::toInt64(options.values["period"])), 1);
        for (const auto& entry : options.meta)
            log.setSourceMeta(entry.first, entry.second);
        log.makeReadyToOpenWriteFile(options.values["savedir"], options.values["lead"], true, false);
        try {
            log.openWriteFile(DataLog::OpenNew, DateTime(0));
        } catch (const DataLog::OpenWriteFile_WriteError&) {
            // Made, but its meta block could not be written.
            working = log.getSaveDir() + log.dataFileName(DateTime(0)) + ".make";
            throw;
        }
        working = log.getCurrentPath();
        log.writeDataHeader();
        writeLines(text, log);
        log.closeFile(false);
        working.clear();
        std::cout << log.getFinishedPath() << "\n";
    } catch (const Exception& failure) {
        std::string line = "zarvel-rawlog: " + errorLineText(failure);
        // A dump written in part is no data log: left under its working name, a later writer
        // of the same name would take it for a leftover and publish it. Removed before the
        // log lets its file go, so that nothing can finish it either.
        if (!working.empty() && !FileTools::deleteFile(working, false))
            line += "; the part-written file \"" + working +
                    "\" could not be removed: " + ZarvelPlatform::lastFileErrorText();
        std::cerr << line << "\n";
        return 2;
    }
    return 0;
}
