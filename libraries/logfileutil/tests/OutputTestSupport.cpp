#include "OutputTestSupport.h"

#include "LogFilesLoader.h"
#include "ProcessRunner.h"
#include "StandardLogWriter.h"
#include "TempDirectory.h"
#include "TimeZone.h"
#include "WinRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace ZarvelTest {

namespace {

class OutputTestSettings : public ::testing::Environment {
public:
    void SetUp() override {
        store_ = std::make_unique<TempDirectory>();
        setenv("ZARVEL_REGISTRY_ROOT", store_->path().c_str(), 1);
        unsetenv("ZARVEL_ENV");
        const std::string keys = sourceDirectory() + "/libraries/datahandling/keys/default.keys";
        setenv("ZARVEL_SIGNATURE_KEYS", keys.c_str(), 1);
        setenv("TZ", "UTC", 1);
        setenv("ZARVEL_TZ", "+00:00", 1);
        tzset();
        ZarvelCorelib::TimeZone::initialiseDefault(true);
    }
    void TearDown() override { store_.reset(); }

private:
    std::unique_ptr<TempDirectory> store_;
};

const auto* const settings = ::testing::AddGlobalTestEnvironment(new OutputTestSettings);

} // namespace

ZarvelCorelib::CmdParser parsedCommandLine(const std::vector<std::string>& arguments) {
    ZarvelCorelib::CmdParser parser;
    parser.addStandardOptions("test", false, false, false);
    Zarvel::LogFilesLoader::declareOptions(parser);
    Zarvel::StandardLogWriter::declareOptions(parser);
    std::vector<std::string> tokens{"test"};
    tokens.insert(tokens.end(), arguments.begin(), arguments.end());
    std::string error;
    EXPECT_TRUE(parser.parse(tokens, error)) << error;
    return parser;
}

ScopedSettingsStore::ScopedSettingsStore() {
    const char* previous = std::getenv("ZARVEL_REGISTRY_ROOT");
    previous_ = previous ? previous : "";
    setenv("ZARVEL_REGISTRY_ROOT", store_.path().c_str(), 1);
}

ScopedSettingsStore::ScopedSettingsStore(const std::string& startupLogDir) : ScopedSettingsStore() {
    ZarvelCorelib::WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources",
                                          "StartupLogDir", startupLogDir);
}

ScopedSettingsStore::~ScopedSettingsStore() {
    setenv("ZARVEL_REGISTRY_ROOT", previous_.c_str(), 1);
}

} // namespace ZarvelTest
