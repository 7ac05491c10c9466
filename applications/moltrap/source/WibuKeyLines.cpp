#include "WibuKeyLines.h"

#include "DateTime.h"
#include "StringTools.h"

#include <algorithm>
#include <cstring>

namespace Zarvel {
namespace WibuKeyLines {

namespace {

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isLetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isVersion(char character) {
    return isDigit(character) || character == '.';
}

// A box value: nothing that could be a separator, a terminator, a blank or part of a keyword.
bool isPlainValue(char character) {
    return (character >= 'A' && character <= 'Z') || isDigit(character) || character == '.' ||
           character == '-';
}

// A place in the text read, moved on past what has been taken.
class Cursor {
public:
    explicit Cursor(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    bool atEnd() const { return at_ == end_; }
    char peek() const { return at_ == end_ ? '\0' : *at_; }
    std::string_view rest() const { return std::string_view(at_, static_cast<std::size_t>(end_ - at_)); }
    // Steps past the word when the text goes on with it. A literal's length is known here,
    // so that the comparison is a few instructions.
    template <std::size_t Size> bool take(const char (&word)[Size]) { return take(word, Size - 1); }
    bool take(std::string_view word) { return take(word.data(), word.size()); }
    // Steps past a run of at least one character of the kind, which becomes `run`.
    template <typename Kind> bool takeRun(Kind kind, std::string_view& run) {
        const char* const start = at_;
        while (at_ != end_ && kind(*at_))
            ++at_;
        run = std::string_view(start, static_cast<std::size_t>(at_ - start));
        return at_ != start;
    }
    bool takeDigits(std::string_view& digits) { return takeRun(isDigit, digits); }

private:
    bool take(const char* word, std::size_t size) {
        if (static_cast<std::size_t>(end_ - at_) < size || std::memcmp(at_, word, size) != 0)
            return false;
        at_ += size;
        return true;
    }

    const char* at_;
    const char* end_;
};

const char standardUsage[] = "standard_firmcode_usercode";
const char masterUsage[] = "master_firmcode_usercode";
const char userData[] = "userdata";
const char additionalData[] = "additional_data";
const char additionalLimit[] = "additional_limit_entry";
const char expirationDate[] = "expiration_date";

// The keyword taken, or "" when the text does not go on with it.
template <std::size_t Size> std::string_view takeKeyword(Cursor& cursor, const char (&keyword)[Size]) {
    return cursor.take(keyword) ? std::string_view(keyword, Size - 1) : std::string_view();
}

std::string_view takeUsage(Cursor& cursor) {
    switch (cursor.peek()) {
    case 's':
        return takeKeyword(cursor, standardUsage);
    case 'm':
        return takeKeyword(cursor, masterUsage);
    case 'u':
        return takeKeyword(cursor, userData);
    default:
        return std::string_view();
    }
}

std::string_view takeFurther(Cursor& cursor) {
    switch (cursor.peek()) {
    case 'a': {
        const std::string_view data = takeKeyword(cursor, additionalData);
        return data.empty() ? takeKeyword(cursor, additionalLimit) : data;
    }
    case 'e':
        return takeKeyword(cursor, expirationDate);
    default:
        return std::string_view();
    }
}

// "<index>]=<n>; " or "<index>]=<n>-<m>; ", after the keyword and "[".
bool readAdditional(Cursor& cursor, BoxEntry& entry) {
    std::string_view index;
    if (!cursor.takeDigits(index) || !cursor.take("]=") || !cursor.takeDigits(entry.furtherFirst))
        return false;
    if (cursor.take("-") && !cursor.takeDigits(entry.furtherSecond))
        return false;
    return cursor.take("; ");
}

// "<index>]=<dd>.<mm>.<yyyy>; " or "<index>]=<expired>; ", after the keyword and "[".
bool readExpiry(Cursor& cursor, BoxEntry& entry) {
    std::string_view index;
    if (!cursor.takeDigits(index) || !cursor.take("]="))
        return false;
    if (!cursor.take("<expired>") &&
        (!cursor.takeDigits(entry.day) || !cursor.take(".") || !cursor.takeDigits(entry.month) ||
         !cursor.take(".") || !cursor.takeDigits(entry.year)))
        return false;
    return cursor.take("; ");
}

// Whether text after the last entry leaves its values as they are: the parsers take the
// numbers of a field from its start, and text after the last field (the dump's closing
// lines, collected with the last box) adds a number only to a field that has fewer than
// it uses. It must hold no keyword, which would begin another field.
bool endsInertly(const std::vector<BoxEntry>& entries, std::string_view tail) {
    if (!entries.empty()) {
        const BoxEntry& last = entries.back();
        if (last.furtherType == additionalData || last.furtherType == additionalLimit) {
            if (last.furtherSecond.empty())
                return false;
        } else if (last.furtherType == expirationDate && last.day.empty()) {
            return false;
        }
    }
    for (const std::string_view keyword :
         {standardUsage, masterUsage, userData, additionalData, additionalLimit, expirationDate}) {
        if (tail.find(keyword) != std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

LineStart lineStart(std::string_view line) {
    Cursor cursor(line);
    LineStart start = LineStart::Unknown;
    if (cursor.take("port="))
        start = LineStart::Port;
    else if (cursor.take("# dll="))
        start = LineStart::Dll;
    else if (cursor.take("# driver="))
        start = LineStart::Driver;
    // A value must follow: the pair is then complete whatever comes after it.
    return cursor.atEnd() || cursor.peek() == ';' ? LineStart::Unknown : start;
}

bool readDongleLine(std::string_view line, std::string_view kind, DongleLine& dongle) {
    Cursor cursor(line);
    if (!cursor.take("# ") || !cursor.take(kind) || !cursor.take("=Version ") ||
        !cursor.takeRun(isVersion, dongle.version) || !cursor.take(" of ") ||
        !cursor.takeDigits(dongle.year) || !cursor.take("-") || !cursor.takeRun(isLetter, dongle.monthName) ||
        !cursor.take("-") || !cursor.takeDigits(dongle.day) || !cursor.take(" (Build ") ||
        !cursor.takeDigits(dongle.build) || !cursor.take(")") || !cursor.atEnd())
        return false;
    const char* const end = dongle.day.data() + dongle.day.size();
    dongle.date = std::string_view(dongle.year.data(), static_cast<std::size_t>(end - dongle.year.data()));
    return true;
}

bool readBox(std::string_view text, Box& box) {
    box.entries.clear();
    Cursor cursor(text);
    if (!cursor.take("port=") || !cursor.takeRun(isPlainValue, box.port) || !cursor.take("; serial=") ||
        !cursor.takeRun(isPlainValue, box.serial) || !cursor.take("; hardware_version=") ||
        !cursor.takeRun(isPlainValue, box.hardwareVersion) || !cursor.take("; "))
        return false;
    while (!cursor.atEnd()) {
        BoxEntry entry;
        entry.type = takeUsage(cursor);
        if (entry.type.empty())
            return endsInertly(box.entries, cursor.rest());
        if (!cursor.take("[") || !cursor.takeDigits(entry.index) || !cursor.take("]=") ||
            !cursor.takeDigits(entry.firmCode) || !cursor.take(":") || !cursor.takeDigits(entry.userCode) ||
            !cursor.take("; "))
            return false;
        entry.furtherType = takeFurther(cursor);
        if (!entry.furtherType.empty()) {
            if (!cursor.take("["))
                return false;
            const bool read = entry.furtherType == expirationDate ? readExpiry(cursor, entry)
                                                                  : readAdditional(cursor, entry);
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
