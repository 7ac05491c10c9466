#include "ModuleLogger.h"

namespace Zarvel {

ZarvelCorelib::Logger& makeModuleLogger(const std::string& module) {
    // Never deleted: values of the module may still log from static destructors at exit.
    auto* logger = new ZarvelCorelib::Logger();
    logger->setModule(module);
    return *logger;
}

} // namespace Zarvel
