/*
 * Defines the destructor and the four string hooks, which do nothing unless a derived stream
 * overrides them.
 */
#include "PrimitiveStream.h"

namespace ZarvelCorelib {

PrimitiveStream::~PrimitiveStream() = default;

void PrimitiveStream::beforeWrite(std::u16string&) {}
void PrimitiveStream::beforeWrite(std::string&) {}
void PrimitiveStream::afterRead(std::u16string&) {}
void PrimitiveStream::afterRead(std::string&) {}

} // namespace ZarvelCorelib
