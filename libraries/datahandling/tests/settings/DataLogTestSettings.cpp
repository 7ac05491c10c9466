/*
 * Prepares the process environment for the tests: the temporary store must exist before its path
 * is published, and TZ must be set before tzset reads it. TearDown drops the store but leaves the
 * variables set.
 */
#include "DataLogTestSettings.h"

#include "ProcessRunner.h"
#include "TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace ZarvelTest {

std::string defaultKeyFilePath() {
    return sourceDirectory() + "/libraries/datahandling/keys/default.keys";
}

void DataLogTestSettings::SetUp() {
    store_ = std::make_unique<TempDirectory>();
    setenv("ZARVEL_REGISTRY_ROOT", store_->path().c_str(), 1);
    unsetenv("ZARVEL_ENV");
    setenv("ZARVEL_SIGNATURE_KEYS", defaultKeyFilePath().c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("ZARVEL_TZ", "+00:00", 1);
    tzset();
    ZarvelCorelib::TimeZone::initialiseDefault(true);
}

void DataLogTestSettings::TearDown() {
    store_.reset();
}

} // namespace ZarvelTest
