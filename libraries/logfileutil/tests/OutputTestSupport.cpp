/*
 * Gives tests a parsed command line and two guards that redirect process-wide state for as long as
 * they live. Each guard saves the old value in its constructor and puts it back in its destructor,
 * so nested guards have to end in reverse order.
 */
#include "OutputTestSupport.h"

#include "DataLogTestSettings.h"
#include "FileTools.h"
#include "LogFilesLoader.h"
#include "StandardLogWriter.h"
#include "WinRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace ZarvelTest {

namespace {

// Runs during static initialization, before main starts the tests; GoogleTest takes ownership of
// the environment object.
const auto* const settings = ::testing::AddGlobalTestEnvironment(new DataLogTestSettings);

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
    // getenv returns null for an unset variable, and a std::string cannot be built from null.
    previous_ = previous ? previous : "";
    setenv("ZARVEL_REGISTRY_ROOT", store_.path().c_str(), 1);
}

ScopedSettingsStore::ScopedSettingsStore(const std::string& startupLogDir) : ScopedSettingsStore() {
    // The delegated constructor has already switched the store, so this value lands in the
    // temporary one.
    ZarvelCorelib::WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources",
                                          "StartupLogDir", startupLogDir);
}

ScopedSettingsStore::~ScopedSettingsStore() {
    setenv("ZARVEL_REGISTRY_ROOT", previous_.c_str(), 1);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& directory)
    : previous_(ZarvelCorelib::FileTools::getCurrentDirectory()) {
    EXPECT_EQ(chdir(directory.c_str()), 0) << directory;
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    EXPECT_EQ(chdir(previous_.c_str()), 0) << previous_;
}

} // namespace ZarvelTest
