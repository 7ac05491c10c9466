#pragma once
// The text records of a poll parser's run journal and of its list of pending handlings:
// lines of tab-separated fields. Each field is written with its backslash, tab, line feed
// and carriage return escaped as "\\", "\t", "\n" and "\r" (nothing else is escaped), so
// that it stays in its place on its line and reads back as it was written; a field may be
// empty, also the last one of a line.
//
// Records of earlier versions (journal versions 1 and 2, list version 1) escaped only the
// tab and the line ends: a backslash in them stands for itself, and they are read so
// (RecordForm::BackslashPlain).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Zarvel {

// How the backslash of a record's fields reads.
enum class RecordForm {
    // "\\" is one backslash (the one form written now).
    BackslashEscaped,
    // A backslash that starts no "\t", "\n" or "\r" is itself (earlier versions).
    BackslashPlain
};

// The fields as one line, with its line end.
std::string recordLine(const std::vector<std::string>& fields);

// Whether the text's first line is the record line of the fields: tells the version of a
// journal or list before its lines are read.
bool startsWithRecord(const std::string& text, const std::vector<std::string>& fields);

// Calls `line` with the fields (unescaped, every field kept, empty ones too) and the number
// (from 1) of each whole line of the text; a last line without its line end was cut off
// when its writer ended and does not count.
void forEachRecordLine(const std::string& text, RecordForm form,
                       const std::function<void(const std::vector<std::string>&, std::size_t)>& line);

} // namespace Zarvel
