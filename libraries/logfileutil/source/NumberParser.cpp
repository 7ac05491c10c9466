/*
 * Reuses IntParser's matching, switching its scan to decimals once the base is constructed.
 */
#include "NumberParser.h"

namespace Zarvel {

NumberParser::NumberParser(const std::string& text) : IntParser(text) {
    useDecimalScan();
}

NumberParser::~NumberParser() = default;

} // namespace Zarvel
