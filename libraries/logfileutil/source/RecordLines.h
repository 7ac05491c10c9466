#pragma once
// The text records of a poll parser's run journal and of its list of pending handlings:
// lines of tab-separated fields, each field with its tab, line ends and backslashes
// escaped ("\t", "\n", "\r", "\\"), so that it stays in its place on its line.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Zarvel {

// The fields as one line, with its line end.
std::string recordLine(const std::vector<std::string>& fields);

// Calls `line` with the fields (unescaped) and the number (from 1) of each whole line of
// the text; a last line without its line end was cut off when its writer ended and does
// not count.
void forEachRecordLine(const std::string& text,
                       const std::function<void(const std::vector<std::string>&, std::size_t)>& line);

} // namespace Zarvel
