#pragma once
// What a poll parser does with a source file once its output is published: leave it,
// delete it, or rename it to its ".parsed" name. The one spelling of the handling names
// of the command line ("srcfilehandling"), the run journal and the messages.

#include "CmdParser.h"
#include "DirectoryAnchor.h"

#include <map>
#include <set>
#include <string>

namespace Zarvel {

enum SourceFileHandlingCode { HandlingLeave = 0, HandlingDelete = 1, HandlingRename = 2 };

// "leave", "delete" or "rename"; "leave" for any other code.
const char* sourceFileHandlingName(int code);
// The code of a name; false for any other text.
bool sourceFileHandlingCode(const std::string& name, int& code);
// The names, for the command line's choice option, and each with its code.
std::set<std::string> sourceFileHandlingNames();
std::map<std::string, int> sourceFileHandlingChoices();
// The handling that the command line asks for; false when absent or not a handling.
bool requestedSourceFileHandling(const ZarvelCorelib::CmdParser& parser, int& code);

// The name a renamed source file gets: the name without its last extension, and ".parsed".
std::string parsedName(const std::string& name);
// Whether a file name is one that an earlier run gave by renaming (it ends in ".parsed").
bool isParsedName(const std::string& name);

// What tells a source file from a later one at its name: its size and last write time
// ("<size>:<DateTime milliseconds>"); "" when no regular file is at the name.
std::string sourceFileIdentity(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& name);

// A path split into its directory (without trailing separator) and its last component.
void splitSourcePath(const std::string& path, std::string& directory, std::string& name);

} // namespace Zarvel
