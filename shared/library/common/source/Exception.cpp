/*
 * Builds the error text and the trace of source places. The constructor records the throwing place
 * through addTrace(), and a catch block that rethrows can add its own, so the entries run from the
 * origin outwards.
 */
#include "Exception.h"

namespace Zarvel {

Exception::Exception(std::uint32_t type, const std::string& detail, const std::string& sourcePath,
                     std::int32_t line)
    : type_(type), detail_(detail) {
    addTrace(sourcePath, line);
}

void Exception::addTrace(const std::string& sourcePath, std::int32_t line) {
    if (sourcePath.empty())
        return;
    trace_.push_back({traceName(sourcePath), line});
}

std::string Exception::traceName(const std::string& sourcePath) {
    std::string::size_type slash = sourcePath.find_last_of("\\/");
    std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    std::string::size_type dot = name.rfind('.');
    // The directory is already cut off, so only a dot in the file name counts: "src/FileGZ.cpp"
    // becomes "FileGZ.".
    if (dot != std::string::npos)
        name.erase(dot + 1);
    return name;
}

std::string Exception::composeMessage(const char* category, const CodeRow* rows, std::size_t rowCount) const {
    // Stands when no row matches; with a row count of 0 the loop never touches rows, which may
    // then be null.
    std::string text = "Unknown error";
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (rows[i].code == type_) {
            text = rows[i].text;
            break;
        }
    }
    return std::string(category) + ": " + text + " (Code: " + std::to_string(classNumber()) + "." +
           std::to_string(type_) + ")";
}

std::string Exception::message() const {
    return composeMessage("Exception", nullptr, 0);
}

} // namespace Zarvel
