// Options, configuration file, default log directory, usage text and the run.

#include "Tessel.h"

#include "FileError.h"
#include "FileUtils.h"
#include "Signals.h"
#include "SpecialFolders.h"
#include "StringUtils.h"

#include <atomic>
#include <iostream>
#include <map>

namespace Zarvel {
namespace {

// The signal that asked for a stop, 0 for none. Written by the signal handler, so a
// lock-free atomic.
static_assert(std::atomic<int>::is_always_lock_free, "the signal number must be signal-safe");
std::atomic<int> stopSignal{0};

constexpr int kLastPort = 65535;

// A port: a whole number from 1 to 65535 in decimal digits only, so that no text is
// taken for port 0 or cut to another port.
bool readPort(const std::string& text, int& port) {
    if (text.empty())
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > kLastPort)
            return false;
    }
    if (value < 1)
        return false;
    port = value;
    return true;
}

// The line that refuses a port value, naming where it came from.
void reportBadPort(const std::string& value, const std::string& where) {
    std::cerr << "tessel: bad port \"" << value << "\" " << where << ": a port is a whole number from 1 to "
              << kLastPort << "\n"
              << std::flush;
}

} // namespace

Tessel::Tessel(int ioTimeoutMs) : ioTimeoutMs_(ioTimeoutMs) {
    // A stop asked for from outside ends every wait of a transfer at once.
    connection_.setCancel(&Tessel::StopRequested);
}

Tessel::~Tessel() = default;

void Tessel::OnSignal(int signal) {
    stopSignal.store(signal);
    ZarvelPlatform::postQuitRequest(ZarvelPlatform::signalExitCode(signal));
}

bool Tessel::StopRequested() {
    return ZarvelPlatform::quitRequested();
}

bool Tessel::InitSockets() {
    return true;
}

int Tessel::Run() {
    InitSockets();
    RenameDataFiles();
    const int result = SendCollectedFiles();
    if (result == TRANSFER_STOPPED) {
        // Not the fault of the file under way: it keeps its queued name like the rest.
        std::cerr << "tessel: stopped by " << ZarvelPlatform::signalName(stopSignal.load())
                  << ": the transfer has ended; the files not sent stay queued\n"
                  << std::flush;
        return ZarvelPlatform::quitExitCode();
    }
    // An empty queue is no failure: the run had nothing to do.
    if (result != TRANSFER_DONE && result != TRANSFER_NO_FILES)
        return result;
    // What could be sent has been; a directory that was named but cannot be read still
    // fails the run, so that a misspelt one does not go unnoticed, and so does every
    // failure said on standard error that leaves a file unsent or to be sent again.
    return unreadableLogDirectories_.empty() && !failed_ ? 0 : TRANSFER_UNKNOWN;
}

void Tessel::PrintUsage() {
    std::cout << "Usage: tessel [<options>]\n"
                 "\n"
                 "Options:\n"
                 " -c <configuration-file> : Specify a configuration file\n"
                 " -s <server>             : Specify server name\n"
                 " -p <port>               : Specify server port\n"
                 " -l <path>               : Log directory\n"
                 "\n"
                 "If you don't specify port, 7478 will be used.\n"
                 "If you don't specify log dir, $ZARVEL_COMMON_DIR/temp will be used\n"
                 "(/var/lib/zarvel/temp when ZARVEL_COMMON_DIR is not set).\n"
                 "If you specify a configuration file, none of the other\n"
                 "options are required.\n"
                 "\n"
                 "If you don't specify any options, tessel will look\n"
                 "for the configuration file in the following place:\n"
                 "\n"
                 " - <current dir>/tessel.conf\n"
                 "\n"
                 "If no configuration file is found, tessel will exit with\n"
                 "error\n"
                 "\n"
              << std::flush;
}

// Paths are case-sensitive here, so a log directory keeps its case.
std::string Tessel::normaliseLogDir(const std::string& path) const {
    std::string directory = path;
    FileUtils::collapseSeparators(directory);
    FileUtils::addTrailingSeparator(directory);
    return FileUtils::normalisePath(directory);
}

void Tessel::addNamedLogDir(const std::string& path) {
    logDirectory_ = normaliseLogDir(path);
    logDirectories_.insert(logDirectory_);
    namedLogDirectories_.insert(logDirectory_);
}

// The folder "temp" in the common data folder.
void Tessel::AddDefaultLogDir() {
    std::string directory = FileUtils::normalisePath(ZarvelPlatform::commonDataFolder() + "/temp");
    FileUtils::addTrailingSeparator(directory);
    logDirectories_.insert(directory);
}

bool Tessel::ParseArguments(int argc, const char* const* argv) {
    std::string configPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool help = option == "--help" || option == "-?" || option == "/?";
        if (!help && i + 1 >= argc) {
            std::cout << "ERROR: Missing argument for " << option << "\n";
            PrintUsage();
            return false;
        }
        if (help) {
            PrintUsage();
            return false;
        }
        const std::string value = argv[++i];
        if (option == "-c") {
            configPath = value;
        } else if (option == "-s") {
            server_ = value;
        } else if (option == "-p") {
            if (!readPort(value, port_)) {
                reportBadPort(value, "given with -p");
                return false;
            }
            portGiven_ = true;
        } else if (option == "-l") {
            addNamedLogDir(value);
        } else {
            std::cout << "WARNING: Unknown \"" << option << "\" - ignoring it\n";
        }
    }
    if (logDirectories_.empty())
        AddDefaultLogDir();
    if (!server_.empty())
        return true;

    // A file named with "-c" that is not found gives way to the one in the current
    // directory, which may hold another server and other directories: said, so that the
    // wrong file is not read without a word.
    const std::string given = configPath;
    std::string notFound;
    ZarvelPlatform::clearLastFileError();
    if (!configPath.empty() && !FileUtils::exists(configPath))
        notFound = ZarvelPlatform::lastFileError() != 0 ? ZarvelPlatform::lastFileErrorText()
                                                        : "it is no regular file that can be read";
    if (configPath.empty() || !notFound.empty())
        configPath = FileUtils::currentDirectory() + "/tessel.conf";
    const bool found = FileUtils::exists(configPath);
    if (!notFound.empty())
        std::cerr << "tessel: the configuration file \"" << given << "\" given with -c is not found ("
                  << notFound << "); " << (found ? "" : "there is no ") << "\"" << configPath << "\""
                  << (found ? " is read instead" : " either") << "\n"
                  << std::flush;
    if (!found)
        configPath.clear();
    if (configPath.empty()) {
        std::cout << "ERROR: Have no configuration file\n" << std::flush;
        return false;
    }
    return readConfiguration(configPath);
}

bool Tessel::readConfiguration(const std::string& configPath) {
    std::string text;
    if (!FileUtils::readFile(configPath, text)) {
        std::cout << "ERROR: Failed to load configuration file:\n   \"" << configPath << "\"\n" << std::flush;
        return false;
    }
    replaceAll(text, "[tessel]", " ");
    trimLeading(text);
    replaceAll(text, "\r", "");
    std::map<std::string, std::string> values;
    splitKeyValues(text, '\n', '=', values);

    static const std::pair<const char*, const char*> required[] = {{"server", "   server=<server-name>"},
                                                                   {"port", "   port=<server-port>"},
                                                                   {"log-dir", "   log-dir=<path>"}};
    std::string missing;
    for (const auto& [key, line] : required) {
        if (values.find(key) == values.end())
            missing += std::string(line) + "\n";
    }
    if (!missing.empty()) {
        std::cout << "ERROR: Configuration file does not contain (all) required elements.\n"
                  << "Missing elements:\n"
                  << missing << "Configuration file:\n"
                  << "   \"" << configPath << "\"\n"
                  << std::flush;
        return false;
    }
    const std::string& portText = values["port"];
    int port = 0;
    if (!readPort(portText, port)) {
        reportBadPort(portText, "in the configuration file \"" + configPath + "\"");
        return false;
    }
    // The file's port wins over "-p"; an option that has no effect is said.
    if (portGiven_ && port != port_)
        std::cerr << "tessel: the port " << port_ << " given with -p is replaced by the port " << port
                  << " of the configuration file \"" << configPath << "\"\n"
                  << std::flush;
    server_ = values["server"];
    port_ = port;
    addNamedLogDir(values["log-dir"]);
    return true;
}

} // namespace Zarvel
