// The start-up steps of the frame in this process: the entries that configure sends to
// the loggers (texts, levels and modules), where the file logger ends up at which level,
// the process-wide maximum log level and which of the application's hooks ran.

#include "AppFrame.h"
#include "CaseNames.h"
#include "FileContents.h"
#include "ImsAgent.h"
#include "LogLevels.h"
#include "Logger.h"
#include "RegistryStore.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ZarvelCorelib;
using ZarvelTest::TempDirectory;

namespace {

// Keeps the entries of the frame's two loggers in the order they were sent, as the level
// name, the module and the text with its placeholders filled.
class EntrySink : public ImsAgent {
public:
    // Takes out one hook for each of two message names. The ids that come back are what
    // handleHookedMessage compares with and what the destructor gives back, so both have to be
    // stored.
    EntrySink() : ImsAgent("entry-sink") {
        hooks_[0] = setMessageHook(false, "debug", "debug", "", 1);
        hooks_[1] = setMessageHook(false, "debug", "functional", "", 1);
    }
    ~EntrySink() override {
        for (std::uint64_t hook : hooks_)
            removeMessageHook(hook);
    }
    // A message under a hook that is not this sink's own is answered with NotHandled. One under
    // its own hooks counts as handled even when it is left out of `lines`.
    int handleHookedMessage(std::uint64_t hook, const ImsMessage& message) override {
        if (hook != hooks_[0] && hook != hooks_[1])
            return NotHandled;
        // The cast gives null for a parameter that is absent or of another type, and such a
        // message is passed by. The module test keeps out entries of other modules, which the rows
        // do not list.
        const auto* entry = dynamic_cast<const Logger::LogMessageParameter*>(message.parameter);
        if (entry != nullptr && (entry->module == "main" || entry->module == "appframe")) {
            // A local copy, so that the formatting works on it and not on the entry, which is
            // const here.
            ParamStream parameters = entry->parameters;
            lines.push_back(logLevelName(entry->level) + " " + entry->module + " " +
                            parameters.format(entry->text));
        }
        return Handled;
    }
    std::vector<std::string> lines;

private:
    std::uint64_t hooks_[2] = {0, 0};
};

class ProbeFrame : public AppFrame {
public:
    // The pointers in `argv` lead into the caller's strings, which must therefore live through the
    // call. Starting from this constructor's body means that the flags below already hold their
    // initial values and that virtual calls reach the overrides of this class.
    explicit ProbeFrame(const std::vector<std::string>& arguments)
        : AppFrame("FrameProbe", "Frame:Probe", "1", true, "Zarvel, Inc.") {
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        startApplication(static_cast<int>(argv.size()), argv.data());
    }
    ~ProbeFrame() override { finalise(); }

    // Both flags start false and are set by the hooks. A successful configure does not imply them:
    // the row without a log level expects true as the result and neither hook run.
    bool afterConfigureRan = false;
    bool configuredRan = false;

protected:
    bool initialise() override {
        // Gives the application's logger the module "main", which EntrySink lets through and with
        // which the rows' entries begin, as in "verbose main Configuring".
        appLogger_.setModule("main");
        return true;
    }
    bool finalise() override { return true; }
    void afterConfigure() override { afterConfigureRan = true; }
    void configured() override { configuredRan = true; }
    int run() override { return 0; }
};

// Points the local settings and the lock directory at the test's own directory; restores
// the environment and the process-wide maximum log level afterwards.
class ConfigureEntries : public testing::Test {
protected:
    // The old values have to be remembered before the first setenv, or TearDown would put back the
    // test's own paths.
    void SetUp() override {
        remember("ZARVEL_REGISTRY_ROOT");
        remember("ZARVEL_LOCK_DIR");
        remember("ZARVEL_ENV");
        setenv("ZARVEL_REGISTRY_ROOT", (temp_ / "registry").c_str(), 1);
        setenv("ZARVEL_LOCK_DIR", temp_.path().c_str(), 1);
        unsetenv("ZARVEL_ENV");
        maximum_ = maxLogLevel();
    }
    void TearDown() override {
        // The flag tells a variable that was unset from one that was set to an empty text; the
        // first is unset again and not left behind as "".
        for (const auto& saved : environment_) {
            if (saved.second.first)
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else
                unsetenv(saved.first.c_str());
        }
        setMaxLogLevel(maximum_);
    }

    // Finds the store through the environment, so SetUp must have run first. A failed assertion
    // ends this helper only, and the test that called it goes on.
    void setLocal(const std::string& name, const std::string& value) {
        const ZarvelPlatform::RegistryStore store = ZarvelPlatform::RegistryStore::fromEnvironment();
        const std::string key = "SOFTWARE\\Zarvel\\Resources";
        ASSERT_EQ(store.createKey("HKEY_LOCAL_MACHINE", key), ZarvelPlatform::RegistryStatus::Ok);
        ZarvelPlatform::RegistryValue stored;
        stored.type = ZarvelPlatform::RegSz;
        // A string value carries its terminating null in the data: "abc" is stored as four bytes.
        stored.data = value + std::string(1, '\0');
        ASSERT_EQ(store.writeValue("HKEY_LOCAL_MACHINE", key, name, stored),
                  ZarvelPlatform::RegistryStatus::Ok);
    }

    TempDirectory temp_;

private:
    void remember(const char* name) {
        const char* value = std::getenv(name);
        // The value is copied at once, because a later setenv may invalidate the pointer that
        // getenv returned.
        environment_[name] = {value != nullptr, value != nullptr ? value : ""};
    }
    std::map<std::string, std::pair<bool, std::string>> environment_;
    int maximum_ = 0;
};

// A row of the start-up: local settings, configuration file text (none when empty) and
// arguments, and what configure leaves behind. Source records show "line=N".
struct ConfigureCase {
    // Must stay unique after caseName has run: "a-b" and "a b" would both become "a_b", and the
    // framework refuses duplicate names.
    std::string name;
    std::map<std::string, std::string> settings; // "{root}" stands for the test's directory
    std::string configurationText;
    std::vector<std::string> arguments;
    bool result;
    std::vector<std::string> entries;
    bool hooksRan; // afterConfigure and configured
    // The test sets the maximum to trace just before configure, so a row that expects trace says
    // that configure left it alone.
    int maximumLevel;
    int fileLoggerLevel;
    std::string logDirectory; // empty: not enabled
};

const std::string notFound = "@conf-agent.query.not-found{Configuration entry \"%\" was not found}; "
                             "@logsrc{file=\"ConfAgent.cpp\" line=N};";

// Fills the single "%" of `notFound`: for "log.level" the text reads `Configuration entry
// "log.level" was not found`.
std::string queryNotFound(const std::string& path) {
    std::string text = "verbose appframe Query_NotFound: " + notFound;
    return text.replace(text.find('%'), 1, path);
}

std::vector<ConfigureCase> configureCases() {
    const std::map<std::string, std::string> both = {{"StartupLogDir", "{root}/startlogs"},
                                                     {"ConfigurationDir", "{root}/conf"}};
    // The members are filled by position, so a row must follow the order of ConfigureCase. In the
    // second row the missing "log.level" leaves the file logger at level error in the start-up
    // directory. In the third, "--debug debug" wins over the configured "error", and the log moves
    // to "{root}/logs/".
    return {
        {"no start-up log directory",
         {{"ConfigurationDir", "{root}/conf"}},
         "",
         {"probe"},
         false,
         {"fatal appframe GetLocal_NotFound: @conf-agent.get-local.not-found{Configuration key "
          "\"Resources\\StartupLogDir\" was not found}; @logsrc{file=\"ConfAgent.cpp\" line=N}; "
          "@logsrc{file=\"AppFrameConfigure.cpp\" line=N};"},
         false,
         LogLevelTrace,
         LogLevelError,
         ""},
        {"no configuration file and no log level",
         both,
         "",
         {"probe"},
         true,
         {"verbose main Configuring", "trace main AppFrame::getConfigurationFileName",
          "verbose appframe Configuration_ConfigurationFileNotFound: @app-frame.configure.file-not-found{"
          "Configuration file \"{root}/conf/frame_probe.zconf\" was not found}; "
          "@logsrc{file=\"AppFrameConfigure.cpp\" line=N};",
          "verbose main AppFrame::configureFileLogger", queryNotFound("directories.log"),
          "trace main AppFrame::getLogLevel", queryNotFound("log.level")},
         false,
         LogLevelTrace,
         LogLevelError,
         "{root}/startlogs/"},
        {"option debug over the configured level",
         both,
         "root {\n directories {\n  log {\n   type=dir\n   value={root}/logs\n  }\n }\n"
         " log {\n  level {\n   type=string\n   value=error\n  }\n }\n}\n",
         {"probe", "--debug", "debug", "-c", "{root}/conf/frame_probe.zconf"},
         true,
         {"verbose main Configuring", "trace main AppFrame::getConfigurationFileName",
          "verbose main AppFrame::configureFileLogger", "trace main AppFrame::getLogLevel",
          "verbose main AppFrame::configure: Command line:\n\tprobe --debug debug -c "
          "{root}/conf/frame_probe.zconf"},
         true,
         LogLevelDebug,
         LogLevelDebug,
         "{root}/logs/"},
    };
}

class ConfigureRows : public ConfigureEntries, public testing::WithParamInterface<ConfigureCase> {
protected:
    std::string withRoot(std::string text) const {
        // The search resumes at the start of the inserted path, so the loop ends only because that
        // path does not itself contain "{root}". The 6 is the length of the placeholder.
        for (std::size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}", at))
            text.replace(at, 6, temp_.path());
        return text;
    }
};

TEST_P(ConfigureRows, EntriesLevelsAndHooks) {
    const ConfigureCase& row = GetParam();
    for (const auto& setting : row.settings)
        setLocal(setting.first, withRoot(setting.second));
    // A row without a text gets neither the directory nor the file, which is how the second row
    // reaches its "not found" entry.
    if (!row.configurationText.empty()) {
        mkdir((temp_ / "conf").c_str(), 0755);
        ZarvelTest::writeFile(temp_ / "conf/frame_probe.zconf", withRoot(row.configurationText));
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments)
        arguments.push_back(withRoot(argument));
    // Ahead of the frame, so that the parse of "--debug" does not hide the entries.
    EntrySink sink;
    // Declared after the sink and so destroyed before it: the hooks stay in place for the whole
    // life of the frame.
    ProbeFrame frame(arguments);
    ASSERT_EQ(frame.getStatus(), AppFrame::StatusGoOn);
    // Lets the trace entries of configure through, whatever maximum the start of the frame has
    // left.
    setMaxLogLevel(LogLevelTrace);

    EXPECT_EQ(frame.configure(), row.result);
    std::vector<std::string> expected;
    for (const std::string& line : row.entries)
        expected.push_back(withRoot(line));
    // Source line numbers shift with each edit of the sources, so "line=123" is compared as
    // "line=N".
    std::vector<std::string> entries;
    for (const std::string& line : sink.lines)
        entries.push_back(std::regex_replace(line, std::regex(R"(line=\d+)"), "line=N"));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(frame.afterConfigureRan, row.hooksRan);
    EXPECT_EQ(frame.configuredRan, row.hooksRan);
    EXPECT_EQ(maxLogLevel(), row.maximumLevel);
    EXPECT_EQ(frame.getFileLogger().getLevel(), row.fileLoggerLevel);
    EXPECT_EQ(frame.getFileLogger().isEnabled(), !row.logDirectory.empty());
    if (!row.logDirectory.empty()) {
        // The expected directory ends in "/" although the setting "{root}/startlogs" does not, and
        // the ":" of "Frame:Probe" appears as "_" in the base name.
        EXPECT_EQ(frame.getFileLogger().getDirectory(), withRoot(row.logDirectory));
        EXPECT_EQ(frame.getFileLogger().getBaseName(), "Frame_Probe");
    }
}

// Has to stand in the namespace of ConfigureCase, where the framework finds it by
// argument-dependent lookup; without it a failure would show the row as raw bytes.
void PrintTo(const ConfigureCase& row, std::ostream* out) {
    *out << row.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigureRows, testing::ValuesIn(configureCases()),
                         ZarvelTest::caseName<ConfigureCase>);

} // namespace
