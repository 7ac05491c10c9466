/*
 * Supplies CharParser with the shared whitespace set, adding no parsing itself.
 */
#include "WordParser.h"

#include "StringTools.h"

namespace Zarvel {

WordParser::WordParser(std::string_view text) : CharParser(text, ZarvelCorelib::StringTools::whitespace) {}

WordParser::~WordParser() = default;

} // namespace Zarvel
