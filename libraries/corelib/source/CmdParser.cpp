/*
 * Holds a table of declared options, matches a token list against it and renders the help text
 * from the same table. Declarations go into options_ or positionalDeclarations_ and must precede
 * parse, which walks the tokens once and files the results in parsedOptions_ and
 * positionalValues_; isSet, getValue and nextPositional read those results. A new parse clears the
 * earlier results but keeps the declarations. Both option sets are ordered by kind, short char and
 * long name, and lookups return the first match in that order, so the comparison functions decide
 * which entry is found.
 */
#include "CmdParser.h"

#include "LogLevels.h"
#include "StringTools.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace ZarvelCorelib {
namespace {

const char* const buildVersion = "6.3.0.0";
const char* const buildRevision = "18306";

// Options with a short char before those without, then by char.
int compareShortChars(char left, char right) {
    if (left == right)
        return 0;
    if (left == 0)
        return 1;
    if (right == 0)
        return -1;
    // Comparing as unsigned keeps the order the same whether plain char is signed or not.
    return static_cast<unsigned char>(left) < static_cast<unsigned char>(right) ? -1 : 1;
}

// Options with a long name before those without, then by name.
int compareLongNames(const std::string& left, const std::string& right) {
    if (left == right)
        return 0;
    if (left.empty())
        return 1;
    if (right.empty())
        return -1;
    return left < right ? -1 : 1;
}

// Kind is part of the key, so the same names may be declared under two kinds, and the lookups then
// find the lower kind first. Two options of one kind collide only when both the short char and the
// long name are equal.
int compareOptionKeys(const CmdParser::Option& left, const CmdParser::Option& right) {
    if (left.kind != right.kind)
        return left.kind < right.kind ? -1 : 1;
    if (int order = compareShortChars(left.shortChar, right.shortChar))
        return order;
    return compareLongNames(left.longName, right.longName);
}

// A letter or '_' followed by letters, digits and '_'.
bool isOptionName(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string unknownOption(const std::string& name) {
    return "Unknown option '" + name + "'";
}

} // namespace

bool CmdParser::OptionLess::operator()(const Option& left, const Option& right) const {
    return compareOptionKeys(left, right) < 0;
}

// The value is part of the key, so an option given twice with different values is stored twice,
// ordered by value and not by position: after "--debug b --debug a" getValue finds "a". The same
// value given twice is stored once.
bool CmdParser::ParsedOptionLess::operator()(const ParsedOption& left, const ParsedOption& right) const {
    if (int order = compareOptionKeys(left.option, right.option))
        return order < 0;
    return left.value < right.value;
}

CmdParser::CmdParser()
    : columnWidth_(4), positionalCursor_(0), version_(buildVersion), revision_(buildRevision),
      extraPositionalAllowed_(false), standardOptionsAdded_(false) {}

// Delegating first gives defined values to the members that the assignment leaves out: the copy
// starts with the default version and revision, no program name and no standard options marked as
// added.
CmdParser::CmdParser(const CmdParser& other) : CmdParser() {
    *this = other;
}

CmdParser& CmdParser::operator=(const CmdParser& other) {
    if (this != &other) {
        options_ = other.options_;
        columnWidth_ = other.columnWidth_;
        positionalDeclarations_ = other.positionalDeclarations_;
        parsedOptions_ = other.parsedOptions_;
        positionalValues_ = other.positionalValues_;
    }
    positionalCursor_ = 0;
    return *this;
}

CmdParser::~CmdParser() = default;

void CmdParser::addStandardOptions(const std::string& programName, bool addStandard,
                                   bool extraPositionalAllowed, bool addConfigurationOption) {
    // The first call wins, even one that adds no standard options; a later call changes neither
    // the program name nor the setting for extra tokens.
    if (standardOptionsAdded_)
        return;
    standardOptionsAdded_ = true;
    programName_ = programName;
    if (addStandard) {
        addOption("Display this help text", Flag, '?', "help");
        if (!version_.empty())
            addOption("Display version information", Flag, 0, "version");
        // An empty revision leaves the option out, so setRevision can influence the table only
        // before this call.
        if (!revision_.empty())
            addOption("Display SVN revision information", Flag, 0, "revision");
        addValueOption("Set debug level", 0, "debug");
        if (addConfigurationOption)
            addValueOption("Specify configuration file explicitly", 'c', "");
    }
    extraPositionalAllowed_ = extraPositionalAllowed;
}

bool CmdParser::addOption(const std::string& description, int kind, char shortChar,
                          const std::string& longName, const std::set<std::string>& allowedValues) {
    Option option;
    // Declarations are only ever added, so the count is a unique, rising number; usage sorts by it
    // to restore the declaration order.
    option.id = static_cast<int>(options_.size() + positionalDeclarations_.size());
    option.kind = kind;
    option.shortChar = shortChar;
    option.longName = longName;
    option.allowedValues = allowedValues;
    option.description = description;
    if (kind == Positional) {
        if (shortChar != 0 || !longName.empty() || !allowedValues.empty())
            return false;
        positionalDeclarations_.push_back(option);
        return true;
    }
    if (kind < Positional || kind > Rest)
        return false;
    // Allowed values are enforced only for a Choice. A Value may carry them too, but they then
    // just appear in the help text.
    if ((kind == Choice && allowedValues.empty()) || (shortChar == 0 && longName.empty()))
        return false;
    if (!options_.insert(option).second)
        return false;
    // The column only grows, following the longest long name: "revision" has 8 chars and gives 12.
    if (!longName.empty())
        columnWidth_ = std::max(columnWidth_, static_cast<int>(longName.size()) + 4);
    return true;
}

bool CmdParser::addValueOption(const std::string& description, char shortChar, const std::string& longName,
                               const std::set<std::string>& allowedValues) {
    return addOption(description, Value, shortChar, longName, allowedValues);
}

bool CmdParser::addChoiceOption(const std::string& description, char shortChar, const std::string& longName,
                                const std::set<std::string>& allowedValues) {
    return addOption(description, Choice, shortChar, longName, allowedValues);
}

const CmdParser::Option* CmdParser::findShort(char shortChar) const {
    for (const Option& option : options_) {
        if (option.shortChar == shortChar)
            return &option;
    }
    return nullptr;
}

const CmdParser::Option* CmdParser::findLong(const std::string& longName) const {
    for (const Option& option : options_) {
        if (!option.longName.empty() && option.longName == longName)
            return &option;
    }
    return nullptr;
}

const CmdParser::ParsedOption* CmdParser::findParsed(char shortChar) const {
    for (const ParsedOption& parsed : parsedOptions_) {
        if (parsed.option.shortChar == shortChar)
            return &parsed;
    }
    return nullptr;
}

const CmdParser::ParsedOption* CmdParser::findParsed(const std::string& longName) const {
    for (const ParsedOption& parsed : parsedOptions_) {
        if (parsed.option.longName == longName)
            return &parsed;
    }
    return nullptr;
}

std::vector<std::string> CmdParser::argumentsToVector(int argc, const char* const* argv) {
    std::vector<std::string> tokens;
    for (int i = 0; i < argc && argv != nullptr; ++i)
        tokens.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return tokens;
}

bool CmdParser::parse(int argc, const char* const* argv, std::string& error) {
    return parse(argumentsToVector(argc, argv), error);
}

bool CmdParser::addPositionalValue(const std::string& token, std::string& error) {
    const std::size_t next = positionalValues_.size();
    // Values fill the declarations in order: with two declared, the third token is an extra one,
    // which is either refused or kept under an Option without names or description.
    if (next < positionalDeclarations_.size()) {
        positionalValues_.push_back(ParsedOption{positionalDeclarations_[next], token});
        return true;
    }
    if (!extraPositionalAllowed_) {
        error = "Too many arguments";
        return false;
    }
    Option extra;
    extra.id = static_cast<int>(options_.size() + positionalDeclarations_.size() + next);
    positionalValues_.push_back(ParsedOption{extra, token});
    return true;
}

// A Flag leaves index where it is, and an option with one value leaves it on that value, because
// the caller's loop then steps past it: an option at token 3 with its value at 4 returns with
// index 4. Rest moves index to the end, which stops the loop.
bool CmdParser::parseOption(const Option& option, const std::string& writtenName, bool charsPending,
                            const std::vector<std::string>& tokens, std::size_t& index, std::string& error) {
    if (option.kind == Flag) {
        parsedOptions_.insert(ParsedOption{option, ""});
        return true;
    }
    // In a group only the last char may take a value: with a flag v and a value option o, "-vo
    // file" works and "-ov file" fails.
    if (charsPending) {
        error = "Option '" + writtenName + "' requires argument but is located inside an options token";
        return false;
    }
    if (index + 1 >= tokens.size()) {
        error = "Missing argument to '" + writtenName + "' option";
        return false;
    }
    if (option.kind == Rest) {
        std::string rest;
        for (std::size_t next = index + 1; next < tokens.size(); ++next)
            rest += (next == index + 1 ? "" : " ") + tokens[next];
        index = tokens.size();
        parsedOptions_.insert(ParsedOption{option, rest});
        return true;
    }
    std::string value = tokens[++index];
    if (option.kind == Choice && option.allowedValues.count(value) == 0) {
        error = "Invalid argument to '" + writtenName + "' option";
        return false;
    }
    // A Choice has been matched as written, quotes included; only then is one enclosing pair
    // removed. The length test keeps a lone quote, which is both front and back, as the value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    parsedOptions_.insert(ParsedOption{option, value});
    return true;
}

bool CmdParser::parse(const std::vector<std::string>& tokens, std::string& error) {
    arguments_ = tokens;
    // Results are cleared up front, so a parse that fails halfway leaves those of the tokens
    // before the error. A declared positional argument that is not given is no error here;
    // nextPositional shows it by returning false.
    parsedOptions_.clear();
    positionalValues_.clear();
    positionalCursor_ = 0;
    bool optionsAllowed = true;
    std::size_t index = 0;
    // A program name that is not empty means that the first token is the program path, which then
    // replaces the name; otherwise the first token is already an argument.
    if (!programName_.empty()) {
        if (tokens.empty()) {
            error = "Missing executable argument";
            return false;
        }
        programName_ = tokens[0];
        index = 1;
    }
    for (; index < tokens.size(); ++index) {
        const std::string& token = tokens[index];
        // These are skipped even after "--". The test also ensures that a token starting with a
        // dash has a second char to look at below.
        if (token.empty() || token == "-")
            continue;
        if (!optionsAllowed) {
            if (!addPositionalValue(token, error))
                return false;
            continue;
        }
        if (token == "--") {
            optionsAllowed = false;
            continue;
        }
        if (token[0] == '-') {
            if (token[1] == '-') {
                const std::string name = token.substr(2);
                const Option* option = findLong(name);
                if (option == nullptr) {
                    if (!extraPositionalAllowed_) {
                        error = unknownOption(name);
                        return false;
                    }
                    // With extra tokens allowed, an unknown option is kept with its dashes as a
                    // positional value, and it takes a declared position first if one is still
                    // free.
                    if (!addPositionalValue(token, error))
                        return false;
                    continue;
                }
                if (!parseOption(*option, name, false, tokens, index, error))
                    return false;
                continue;
            }
            // One dash and several chars: each char in turn, as if it stood alone.
            const std::size_t tokenIndex = index;
            for (std::size_t at = 1; at < token.size() && index == tokenIndex; ++at) {
                const std::string name(1, token[at]);
                const bool charsPending = at + 1 < token.size();
                const Option* option = findShort(token[at]);
                if (option == nullptr) {
                    if (!extraPositionalAllowed_) {
                        error = unknownOption(name);
                        return false;
                    }
                    // Unknown chars become values of their own: "-xy" gives "-x" and "-y".
                    if (!addPositionalValue("-" + name, error))
                        return false;
                    continue;
                }
                if (!parseOption(*option, name, charsPending, tokens, index, error))
                    return false;
            }
            continue;
        }
        // Only the first '=' splits, so "path=a=b" sets path to "a=b". A left side that is not an
        // option name, as in "a.b=c", makes the token a positional value, while a well-formed but
        // undeclared name is an error even when extra tokens are allowed.
        const std::size_t equals = token.find('=');
        if (equals != std::string::npos && isOptionName(token.substr(0, equals))) {
            const std::string name = token.substr(0, equals);
            const Option* option = findLong(name);
            if (option == nullptr) {
                error = unknownOption(name);
                return false;
            }
            if (option->kind != NameValue) {
                error = "Option '" + name + "' must be option=value";
                return false;
            }
            parsedOptions_.insert(ParsedOption{*option, token.substr(equals + 1)});
            continue;
        }
        if (!addPositionalValue(token, error))
            return false;
    }
    // Reached only when all tokens were accepted, so a failed parse leaves the log level alone.
    applyDebugLevel();
    positionalCursor_ = 0;
    return true;
}

void CmdParser::applyDebugLevel() const {
    // A command line that asks for help, version or revision keeps the log level as it was.
    if (isSet('?') || isSet("version") || isSet("revision"))
        return;
    std::string levelName;
    if (!getValue("debug", levelName))
        return;
    const int level = logLevelFromName(levelName);
    if (level <= LogLevelFlood)
        setMaxLogLevel(level);
}

bool CmdParser::isSet(char shortChar) const {
    return findParsed(shortChar) != nullptr;
}

bool CmdParser::isSet(const std::string& longName) const {
    return findParsed(longName) != nullptr;
}

bool CmdParser::getValue(char shortChar, std::string& value) const {
    const ParsedOption* parsed = findParsed(shortChar);
    // Flag lies below Value in Kind, so a flag that is set still yields false here, and the
    // caller's string stays untouched.
    if (parsed == nullptr || parsed->option.kind < Value)
        return false;
    value = parsed->value;
    return true;
}

bool CmdParser::getValue(const std::string& longName, std::string& value) const {
    const ParsedOption* parsed = findParsed(longName);
    if (parsed == nullptr || parsed->option.kind < Value)
        return false;
    value = parsed->value;
    return true;
}

bool CmdParser::getChoice(const std::string& longName, int& number,
                          const std::map<std::string, int>& choices) const {
    std::string value;
    if (!getValue(longName, value))
        return false;
    auto choice = choices.find(value);
    if (choice == choices.end())
        return false;
    number = choice->second;
    return true;
}

bool CmdParser::nextPositional(std::string& value) {
    if (positionalCursor_ >= positionalValues_.size())
        return false;
    value = positionalValues_[positionalCursor_++].value;
    return true;
}

std::string CmdParser::optionBlock(const Option& option) const {
    const bool takesValue = option.kind >= Value;
    std::string block;
    std::string line;
    // With both names the short form gets a line of its own, and the long form starts the line
    // that is padded and described: "  -?", then "    --help".
    if (option.shortChar != 0) {
        line = std::string("  -") + option.shortChar;
        if (!option.longName.empty()) {
            if (takesValue)
                line += " <arg>";
            block += line + "\n";
            line = "    --" + option.longName;
        }
        if (takesValue)
            line += " <arg>";
    } else {
        line = "  ";
        if (option.kind != NameValue)
            line += "--";
        line += option.longName;
        if (option.kind == NameValue)
            line += "=<value>";
        else if (takesValue)
            line += " <arg>";
    }
    // Nine more columns fit the longest form: with a name of n chars "    --name <arg>" takes n +
    // 12, and columnWidth_ is at least n + 4, which makes n + 13.
    StringTools::padRight(line, static_cast<std::size_t>(columnWidth_ + 9), ' ');
    block += line + ": " + option.description;
    if (!option.allowedValues.empty()) {
        std::vector<std::string> values(option.allowedValues.begin(), option.allowedValues.end());
        std::string text = "(One of: ";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i == 0 ? "" : ", ") + values[i];
        text += ")";
        // Two more than the padded width, for the ": ", so the list lines up under the
        // description. Indent and line size add up to 80: a columnWidth_ of 12 gives 23 and 57.
        const std::string indent(static_cast<std::size_t>(columnWidth_ + 11), ' ');
        StringTools::LineSizeSearcher searcher(static_cast<std::uint8_t>(69 - columnWidth_));
        std::size_t start = 0;
        for (;;) {
            std::size_t breakPosition = 0;
            std::size_t skipCount = 0;
            if (!searcher.search(breakPosition, skipCount, text, start, std::string::npos)) {
                if (start < text.size())
                    block += "\n" + indent + text.substr(start);
                break;
            }
            // A break right at the start adds no blank line; the search just goes on behind the
            // skipped characters.
            if (breakPosition > start)
                block += "\n" + indent + text.substr(start, breakPosition - start);
            if (breakPosition >= text.size())
                break;
            start = breakPosition + skipCount;
        }
    }
    return block;
}

std::string CmdParser::usage() const {
    std::string text = "Usage:";
    if (!programName_.empty())
        text += " " + programName_;
    if (!options_.empty())
        text += " [options]";
    for (const Option& positional : positionalDeclarations_)
        text += " <" + positional.description + ">";
    if (!options_.empty()) {
        // The set is in key order, so pointers to its elements are sorted by id to list the
        // options as they were declared.
        std::vector<const Option*> declared;
        for (const Option& option : options_)
            declared.push_back(&option);
        std::sort(declared.begin(), declared.end(),
                  [](const Option* left, const Option* right) { return left->id < right->id; });
        text += "\nOptions:\n";
        for (std::size_t i = 0; i < declared.size(); ++i)
            text += (i == 0 ? "" : "\n") + optionBlock(*declared[i]);
    }
    if (text.empty() || text.back() != '\n')
        text += "\n";
    return text;
}

} // namespace ZarvelCorelib
