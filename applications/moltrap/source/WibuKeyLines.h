#pragma once
// The usual form of a WibuKey dump's lines, read in one pass.
//
// The converter reads a dump with the key-value, keyword and number parsers, whose
// results on unusual text (missing separators, blanks, signs, keywords inside values)
// follow from their scanning rules. For the form that the dumper prints, with plain values,
// those results are known: these readers accept only that form and give the same values;
// for any other text they answer false (or Unknown), and the converter takes the parsers'
// way. All values are views into the text read.

#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {
namespace WibuKeyLines {

// The first key of a line: the line begins with it ("# dll=", "# driver=" or "port=")
// and a value follows. Unknown for any other line.
enum class LineStart { Unknown, Dll, Driver, Port };
LineStart lineStart(std::string_view line);

// "# dll=Version 6.30 of 2023-Nov-07 (Build 3045)" for the kind "dll" (or "driver"), the
// date's month a name of letters.
struct DongleLine {
    std::string_view version;
    std::string_view year;
    std::string_view monthName;
    std::string_view day;
    std::string_view build;
    // The whole date, "2023-Nov-07".
    std::string_view date;
};
bool readDongleLine(std::string_view line, std::string_view kind, DongleLine& dongle);

// One entry of a box: "<usage>[<index>]=<firm code>:<user code>; ", then possibly its
// further field "additional_data[<i>]=<n>-<m>; ", "additional_limit_entry[<i>]=<n>; " or
// "expiration_date[<i>]=<dd>.<mm>.<yyyy>; " (or "<expired>; ").
struct BoxEntry {
    std::string_view type;
    std::string_view index;
    std::string_view firmCode;
    std::string_view userCode;
    // The further field's keyword, "" for none.
    std::string_view furtherType;
    // Additional data and limit: the two numbers, the second "" when there is one only.
    std::string_view furtherFirst;
    std::string_view furtherSecond;
    // Expiration date: day, month and year; all "" for "<expired>".
    std::string_view year;
    std::string_view month;
    std::string_view day;
};

// A box: "port=<p>; serial=<s>; hardware_version=<h>; " and its entries, run together as
// the converter collects them. The values are capitals, digits, '.' and '-'.
struct Box {
    std::string_view port;
    std::string_view serial;
    std::string_view hardwareVersion;
    std::vector<BoxEntry> entries;
};
bool readBox(std::string_view text, Box& box);

// The "date" of a dongle line: "<year>-<month number>-<day>".
std::string dongleDate(std::string_view year, const std::string& monthName, std::string_view day);
// The "add_data2" of an expiration date: "<year>-<month>-<day>", the month without its
// leading zeros.
std::string expiryDate(std::string_view year, std::string_view month, std::string_view day);

} // namespace WibuKeyLines
} // namespace Zarvel
