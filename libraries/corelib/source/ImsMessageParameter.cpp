/*
 * Defines the payload base's virtual destructor, through which messages delete derived payloads.
 */
#include "ImsMessageParameter.h"

namespace ZarvelCorelib {

ImsMessageParameter::~ImsMessageParameter() = default;

} // namespace ZarvelCorelib
