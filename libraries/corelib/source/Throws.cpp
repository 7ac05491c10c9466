#include "Throws.h"

namespace ZarvelCorelib {

Throws::~Throws() = default;

} // namespace ZarvelCorelib
