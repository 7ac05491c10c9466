#include "WordParser.h"

#include "StringTools.h"

namespace Zarvel {

WordParser::WordParser(const std::string& text) : CharParser(text, ZarvelCorelib::StringTools::whitespace) {}

WordParser::~WordParser() = default;

} // namespace Zarvel
