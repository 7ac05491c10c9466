/*
 * Turns a list of fields into one escaped, tab-separated line and reads such lines back. Writing
 * and reading must mirror each other: recordLine escapes the characters that readFields takes as
 * separators or escapes. forEachRecordLine cuts the text at its line feeds and hands each line's
 * fields to the callback.
 */
#include "RecordLines.h"

#include "StringTools.h"

#include <string_view>

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// The fields of one line (without its end), each unescaped; a line of n tabs has n + 1
// fields, the empty ones included.
void readFields(std::string_view text, RecordForm form, std::vector<std::string>& fields) {
    fields.clear();
    fields.emplace_back();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            fields.emplace_back();
            continue;
        }
        // A backslash at the very end of the line has no partner and is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            fields.back() += c;
            continue;
        }
        const char next = text[i + 1];
        const char plain = next == 't'                                            ? '\t'
                           : next == 'n'                                          ? '\n'
                           : next == 'r'                                          ? '\r'
                           : next == '\\' && form == RecordForm::BackslashEscaped ? '\\'
                                                                                  : '\0';
        if (plain == '\0') {
            // Not an escape: the backslash is a character of the field.
            fields.back() += c;
            continue;
        }
        fields.back() += plain;
        // Steps over the escape's second character. The characters \\t thus read as a backslash
        // and a t in BackslashEscaped, but as a backslash and a tab in BackslashPlain.
        ++i;
    }
}

} // namespace

std::string recordLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : "\t") + StringTools::escapeChars(fields[i], "\\\t\n\r", "\\tnr", '\\');
    return line + "\n";
}

bool startsWithRecord(const std::string& text, const std::vector<std::string>& fields) {
    const std::string line = recordLine(fields);
    // The line end is compared too, so a first line that merely begins with these fields does not
    // match.
    return text.compare(0, line.size(), line) == 0;
}

void forEachRecordLine(const std::string& text, RecordForm form,
                       const std::function<void(const std::vector<std::string>&, std::size_t)>& line) {
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // Reused for every line: the callback must copy the fields it wants to keep.
    std::vector<std::string> fields;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        readFields(std::string_view(text).substr(start, end - start), form, fields);
        line(fields, ++lineNumber);
        start = end + 1;
    }
}

} // namespace Zarvel
