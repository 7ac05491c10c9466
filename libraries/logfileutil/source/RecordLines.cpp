#include "RecordLines.h"

#include "StringTools.h"

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

std::string unescapedField(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

} // namespace

std::string recordLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + StringTools::escapeChars(field, "\t\n\r", "tnr", '\\');
    return line + "\n";
}

void forEachRecordLine(const std::string& text,
                       const std::function<void(const std::vector<std::string>&, std::size_t)>& line) {
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::vector<std::string> fields;
        StringTools::split(text.substr(start, end - start), fields, '\t');
        for (std::string& field : fields)
            field = unescapedField(field);
        line(fields, ++lineNumber);
        start = end + 1;
    }
}

} // namespace Zarvel
