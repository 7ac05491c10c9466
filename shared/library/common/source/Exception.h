#pragma once
// Errors of the sending client's library: a numeric type code from the class's code
// table, a free detail text and a trace of the places the error passed.

#include <cstdint>
#include <string>
#include <vector>

namespace Zarvel {

class Exception {
public:
    struct TraceEntry {
        std::string source; // base name of the source file, cut after its last "."
        std::int32_t line = 0;
    };

    Exception(std::uint32_t type, const std::string& detail, const std::string& sourcePath,
              std::int32_t line);
    virtual ~Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    // Appends one trace entry; an empty source path adds nothing.
    void addTrace(const std::string& sourcePath, std::int32_t line);

    // Category, row text and code, e.g. "File: File cannot be opened. (Code: 60.5)".
    virtual std::string message() const;
    virtual int classNumber() const { return 63; }

    std::uint32_t type() const { return type_; }
    const std::string& detail() const { return detail_; }
    const std::vector<TraceEntry>& trace() const { return trace_; }

    // The trace entry text for a source path: after the last "\" or "/", up to and
    // including the last ".".
    static std::string traceName(const std::string& sourcePath);

protected:
    struct CodeRow {
        std::uint32_t code;
        const char* text;
    };
    // Builds the message from a category, a code table (may be empty) and the code.
    std::string composeMessage(const char* category, const CodeRow* rows, std::size_t rowCount) const;

private:
    std::uint32_t type_;
    std::vector<TraceEntry> trace_;
    std::string detail_;
};

} // namespace Zarvel

// Throws `Class` with the code and detail, recording this source place.
#define ZARVEL_THROW(Class, code, detail) throw Class((code), (detail), __FILE__, __LINE__)
