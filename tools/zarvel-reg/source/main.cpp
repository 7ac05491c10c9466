// zarvel-reg: reads, writes and deletes values of the local-settings store, so that an
// administrator can set the suite's local settings and tests and scripts can use the
// same store. It honours ZARVEL_REGISTRY_ROOT.

#include "RegistryStore.h"
#include "ValueText.h"

#include <iostream>
#include <string>
#include <vector>

using ZarvelPlatform::RegistryStatus;
using ZarvelPlatform::RegistryStore;
using ZarvelPlatform::RegistryValue;

namespace {

enum ExitCode { ExitOk = 0, ExitNotFound = 1, ExitUsage = 2, ExitFailed = 3 };

const char* const usageText =
    "Usage:\n"
    "  zarvel-reg get KEY NAME\n"
    "  zarvel-reg set KEY NAME VALUE [--type sz|expand_sz|dword|multi_sz|binary]\n"
    "  zarvel-reg delete KEY [NAME]\n"
    "  zarvel-reg --help\n"
    "\n"
    "KEY is a full key path beginning with the hive, such as\n"
    "  HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources\n"
    "Hives: HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,\n"
    "HKEY_USERS, HKEY_PERFORMANCE_DATA. Key and value names are matched without regard to case.\n"
    "\n"
    "get     prints the value: texts as they are, dword in decimal, multi_sz one element\n"
    "        per line, binary in hex.\n"
    "set     creates the key when needed and writes the value (default type sz). A dword is\n"
    "        a decimal number, a multi_sz holds one element per line, a binary value is\n"
    "        written as pairs of hex digits.\n"
    "delete  deletes the value NAME, or the key KEY with everything below it.\n"
    "\n"
    "The store lies in $ZARVEL_REGISTRY_ROOT, else in /var/lib/zarvel/registry.\n"
    "Exit codes: 0 done, 1 key or value not found, 2 bad command line, 3 the store failed.\n";

int usageError(const std::string& message) {
    std::cerr << "zarvel-reg: " << message << "\n\n" << usageText;
    return ExitUsage;
}

const char* statusText(RegistryStatus status) {
    switch (status) {
    case RegistryStatus::Ok:
        return "done";
    case RegistryStatus::NotFound:
        return "not found";
    case RegistryStatus::AccessDenied:
        return "access denied";
    case RegistryStatus::OutOfMemory:
        return "out of memory";
    default:
        return "the store failed";
    }
}

int reportFailure(const RegistryStore& store, RegistryStatus status, const std::string& what) {
    std::cerr << "zarvel-reg: " << what << ": " << statusText(status);
    // Where the store failed and why, unless the key or value is simply not there.
    if (status != RegistryStatus::NotFound && !store.failure().empty())
        std::cerr << " (" << store.failure() << ")";
    std::cerr << "\n";
    return status == RegistryStatus::NotFound ? ExitNotFound : ExitFailed;
}

struct KeyPath {
    std::string hive;
    std::string path;
};

bool splitKey(const std::string& key, KeyPath& keyPath) {
    std::size_t slash = key.find('\\');
    keyPath.hive = key.substr(0, slash);
    keyPath.path = slash == std::string::npos ? std::string() : key.substr(slash + 1);
    return RegistryStore::isHive(keyPath.hive);
}

struct CommandLine {
    std::vector<std::string> words; // command and its operands
    std::string typeName = "sz";
    bool typeGiven = false;
    bool help = false;
};

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            line.help = true;
        } else if (!optionsEnded && arg == "--type") {
            if (i + 1 >= argc) {
                error = "--type needs a type name";
                return false;
            }
            line.typeName = argv[++i];
            line.typeGiven = true;
        } else if (!optionsEnded && arg.compare(0, 7, "--type=") == 0) {
            line.typeName = arg.substr(7);
            line.typeGiven = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            line.words.push_back(arg);
        }
    }
    return true;
}

int runGet(const RegistryStore& store, const KeyPath& key, const std::string& name, const std::string& what) {
    RegistryValue value;
    RegistryStatus status = store.readValue(key.hive, key.path, name, value);
    if (status != RegistryStatus::Ok)
        return reportFailure(store, status, what);
    std::cout << ZarvelReg::textFromValue(value);
    return ExitOk;
}

int runSet(const RegistryStore& store, const KeyPath& key, const std::string& name, const std::string& text,
           const CommandLine& line, const std::string& what) {
    std::uint32_t type = 0;
    if (!ZarvelReg::typeFromName(line.typeName, type))
        return usageError("unknown type \"" + line.typeName + "\"");
    RegistryValue value;
    std::string reason;
    if (!ZarvelReg::valueFromText(type, text, value, reason))
        return usageError("invalid value for type " + line.typeName + ": " + reason);
    RegistryStatus status = store.createKey(key.hive, key.path);
    if (status == RegistryStatus::Ok)
        status = store.writeValue(key.hive, key.path, name, value);
    if (status != RegistryStatus::Ok)
        return reportFailure(store, status, what);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error))
        return usageError(error);
    if (line.help) {
        std::cout << usageText;
        return ExitOk;
    }
    if (line.words.empty())
        return usageError("no command given");

    const std::string& command = line.words[0];
    std::size_t operands = line.words.size() - 1;
    bool fits = (command == "get" && operands == 2) || (command == "set" && operands == 3) ||
                (command == "delete" && (operands == 1 || operands == 2));
    if (command != "get" && command != "set" && command != "delete")
        return usageError("unknown command \"" + command + "\"");
    if (!fits)
        return usageError("wrong number of arguments for " + command);
    if (line.typeGiven && command != "set")
        return usageError("--type belongs to set");

    KeyPath key;
    if (!splitKey(line.words[1], key))
        return usageError("KEY must begin with a hive name, such as HKEY_LOCAL_MACHINE");
    std::string what = "key \"" + line.words[1] + "\"";
    if (operands >= 2)
        what = "value \"" + line.words[2] + "\" of " + what;

    RegistryStore store = RegistryStore::fromEnvironment();
    if (command == "get")
        return runGet(store, key, line.words[2], what);
    if (command == "set")
        return runSet(store, key, line.words[2], line.words[3], line, what);
    RegistryStatus status = operands == 2 ? store.deleteValue(key.hive, key.path, line.words[2])
                                          : store.deleteKey(key.hive, key.path);
    if (status != RegistryStatus::Ok)
        return reportFailure(store, status, what);
    return ExitOk;
}
