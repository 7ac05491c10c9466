#include "WibuKeyLines.h"

#include "DateTime.h"
#include "StringTools.h"

#include <algorithm>
#include <initializer_list>

namespace Zarvel {
namespace WibuKeyLines {

namespace {

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

// A box value: nothing that could be a separator, a terminator, a blank or part of a keyword.
bool isPlainValue(char character) {
    return (character >= 'A' && character <= 'Z') || isDigit(character) || character == '.' ||
           character == '-';
}

// Steps past the word when the text goes on with it at `at`.
bool take(std::string_view text, std::size_t& at, std::string_view word) {
    if (text.compare(at, word.size(), word) != 0)
        return false;
    at += word.size();
    return true;
}

// Steps past a run of at least one character of the kind, which becomes `run`.
template <typename Kind>
bool takeRun(std::string_view text, std::size_t& at, Kind kind, std::string_view& run) {
    const std::size_t start = at;
    while (at < text.size() && kind(text[at]))
        ++at;
    run = text.substr(start, at - start);
    return at > start;
}

bool takeDigits(std::string_view text, std::size_t& at, std::string_view& digits) {
    return takeRun(text, at, isDigit, digits);
}

// The keyword of the list that the text goes on with at `at`, stepped past; "" for none.
std::string_view takeKeyword(std::string_view text, std::size_t& at,
                             std::initializer_list<std::string_view> keywords) {
    for (const std::string_view keyword : keywords) {
        if (take(text, at, keyword))
            return keyword;
    }
    return std::string_view();
}

const std::string_view additionalData = "additional_data";
const std::string_view additionalLimit = "additional_limit_entry";
const std::string_view expirationDate = "expiration_date";

// "<index>]=<n>; " or "<index>]=<n>-<m>; ", after the keyword and "[".
bool readAdditional(std::string_view text, std::size_t& at, BoxEntry& entry) {
    std::string_view index;
    if (!takeDigits(text, at, index) || !take(text, at, "]=") || !takeDigits(text, at, entry.furtherFirst))
        return false;
    if (take(text, at, "-") && !takeDigits(text, at, entry.furtherSecond))
        return false;
    return take(text, at, "; ");
}

// "<index>]=<dd>.<mm>.<yyyy>; " or "<index>]=<expired>; ", after the keyword and "[".
bool readExpiry(std::string_view text, std::size_t& at, BoxEntry& entry) {
    std::string_view index;
    if (!takeDigits(text, at, index) || !take(text, at, "]="))
        return false;
    if (!take(text, at, "<expired>")) {
        if (!takeDigits(text, at, entry.day) || !take(text, at, ".") || !takeDigits(text, at, entry.month) ||
            !take(text, at, ".") || !takeDigits(text, at, entry.year))
            return false;
    }
    return take(text, at, "; ");
}

} // namespace

LineStart lineStart(std::string_view line) {
    // A value must follow: the pair is then complete whatever comes after it.
    const auto startsPair = [line](std::string_view start) {
        return line.size() > start.size() && line.compare(0, start.size(), start) == 0 &&
               line[start.size()] != ';';
    };
    if (startsPair("port="))
        return LineStart::Port;
    if (startsPair("# dll="))
        return LineStart::Dll;
    if (startsPair("# driver="))
        return LineStart::Driver;
    return LineStart::Unknown;
}

bool readDongleLine(std::string_view line, std::string_view kind, DongleLine& dongle) {
    std::size_t at = 0;
    std::string_view of;
    return take(line, at, "# ") && take(line, at, kind) && take(line, at, "=Version ") &&
           takeRun(
               line, at, [](char c) { return isDigit(c) || c == '.'; }, dongle.version) &&
           take(line, at, " of ") && takeDigits(line, at, dongle.year) && take(line, at, "-") &&
           takeRun(line, at, isLetter, dongle.monthName) && take(line, at, "-") &&
           takeDigits(line, at, dongle.day) && take(line, at, " (Build ") &&
           takeDigits(line, at, dongle.build) && take(line, at, ")") && at == line.size();
}

bool readBox(std::string_view text, Box& box) {
    box.entries.clear();
    std::size_t at = 0;
    if (!take(text, at, "port=") || !takeRun(text, at, isPlainValue, box.port) ||
        !take(text, at, "; serial=") || !takeRun(text, at, isPlainValue, box.serial) ||
        !take(text, at, "; hardware_version=") || !takeRun(text, at, isPlainValue, box.hardwareVersion) ||
        !take(text, at, "; "))
        return false;
    while (at < text.size()) {
        BoxEntry entry;
        entry.type =
            takeKeyword(text, at, {"standard_firmcode_usercode", "master_firmcode_usercode", "userdata"});
        if (entry.type.empty() || !take(text, at, "[") || !takeDigits(text, at, entry.index) ||
            !take(text, at, "]=") || !takeDigits(text, at, entry.firmCode) || !take(text, at, ":") ||
            !takeDigits(text, at, entry.userCode) || !take(text, at, "; "))
            return false;
        entry.furtherType = takeKeyword(text, at, {additionalData, additionalLimit, expirationDate});
        if (!entry.furtherType.empty()) {
            if (!take(text, at, "["))
                return false;
            const bool read = entry.furtherType == expirationDate ? readExpiry(text, at, entry)
                                                                  : readAdditional(text, at, entry);
            if (!read)
                return false;
        }
        box.entries.push_back(entry);
    }
    return true;
}

std::string dongleDate(std::string_view year, const std::string& monthName, std::string_view day) {
    std::string date(year);
    date += '-';
    date += ZarvelCorelib::StringTools::toString(ZarvelCorelib::DateTime::monthFromName(monthName));
    date += '-';
    date += day;
    return date;
}

std::string expiryDate(std::string_view year, std::string_view month, std::string_view day) {
    month.remove_prefix(std::min(month.find_first_not_of('0'), month.size()));
    std::string date(year);
    date += '-';
    date += month;
    date += '-';
    date += day;
    return date;
}

} // namespace WibuKeyLines
} // namespace Zarvel
