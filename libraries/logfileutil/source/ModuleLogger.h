#pragma once
// One logger per module name for classes whose objects are many small values (tree
// handles, parsers built per line): every value of the class logs through the same
// logger instead of each carrying a bus participant of its own.

#include "Logger.h"

#include <string>

namespace Zarvel {

// A logger with the module name, made on first use and kept for the whole process (the
// bus it talks to is never freed either). Call it once per module and keep the reference.
ZarvelCorelib::Logger& makeModuleLogger(const std::string& module);

} // namespace Zarvel
