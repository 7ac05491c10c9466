#include "NumberParser.h"

namespace Zarvel {

NumberParser::NumberParser(const std::string& text) : IntParser(text) {
    setRegex(makeRegex("[-+]?[0-9]*\\.?[0-9]+"));
}

NumberParser::~NumberParser() = default;

} // namespace Zarvel
