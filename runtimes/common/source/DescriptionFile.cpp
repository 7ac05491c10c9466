#include "DescriptionFile.h"

#include "DescriptionWords.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ZarvelStandIn {
namespace {

void reportUnusable(const char* libraryName, const char* path, const char* variable,
                    const std::string& reason) {
    std::fprintf(stderr, "%s: machine description \"%s\" (%s) is not usable: %s\n", libraryName, path,
                 variable, reason.c_str());
}

} // namespace

void DescriptionFile::read(std::istream& in, const StatementReader& readStatement) {
    std::string line;
    for (unsigned lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        auto [keyword, rest] = splitFirst(line);
        try {
            readStatement(keyword, rest);
        } catch (const Read_Malformed& error) {
            throw Read_Malformed("line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    if (in.bad())
        throw Read_Malformed("reading failed");
}

DescriptionFile::Outcome DescriptionFile::readNamedBy(const char* variable, const char* libraryName,
                                                      const StatementReader& readStatement) {
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0')
        return Outcome::Unset;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reportUnusable(libraryName, path, variable, std::string("cannot open it: ") + std::strerror(errno));
        return Outcome::Unusable;
    }
    try {
        read(in, readStatement);
    } catch (const Read_Malformed& error) {
        reportUnusable(libraryName, path, variable, error.what());
        return Outcome::Unusable;
    }
    return Outcome::Read;
}

} // namespace ZarvelStandIn
