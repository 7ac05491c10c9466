#pragma once
// The option table of a framework program and the parser of its command line. The
// application frame adds the standard options; every component that reads options declares
// its own on the same parser before the command line is parsed, and asks for their values
// afterwards. Parsing the option "debug" sets the process-wide maximum log level.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZarvelCorelib {

class CmdParser {
public:
    enum Kind {
        Positional = 0, // a plain token
        Flag = 1,       // "-c" or "--name"
        Value = 2,      // as a flag, the value in the next token
        Choice = 3,     // as Value, the value one of the allowed values
        NameValue = 4,  // "name=value" in one token, without dash
        Rest = 5,       // as a flag, the value all remaining tokens joined by blanks
    };

    struct Option {
        int id = 0; // the number of options declared before it
        int kind = Positional;
        char shortChar = 0; // 0 for none
        std::string longName;
        std::set<std::string> allowedValues;
        std::string description;
    };

    struct ParsedOption {
        Option option;
        std::string value;
    };

    // Empty tables, column width 4, the build's version and revision texts.
    CmdParser();
    // A copy has the options, the column width, the positional declarations and the parsed
    // values of the original, with the positional cursor on the first value.
    CmdParser(const CmdParser& other);
    CmdParser& operator=(const CmdParser& other);
    virtual ~CmdParser();

    // Once per parser: sets the program name, adds "help" ('?'), "version", "revision",
    // "debug" and (when asked) 'c' when addStandard is set, and whether tokens beyond the
    // declared positional arguments are accepted.
    void addStandardOptions(const std::string& programName, bool addStandard, bool extraPositionalAllowed,
                            bool addConfigurationOption);
    // False (and nothing changes) for a declaration that is refused.
    bool addOption(const std::string& description, int kind, char shortChar, const std::string& longName,
                   const std::set<std::string>& allowedValues = {});
    bool addValueOption(const std::string& description, char shortChar, const std::string& longName,
                        const std::set<std::string>& allowedValues = {});
    bool addChoiceOption(const std::string& description, char shortChar, const std::string& longName,
                         const std::set<std::string>& allowedValues);

    // Parses the tokens (the program's own path first); on failure the error text is set
    // and the result is false.
    bool parse(const std::vector<std::string>& tokens, std::string& error);
    bool parse(int argc, const char* const* argv, std::string& error);
    static std::vector<std::string> argumentsToVector(int argc, const char* const* argv);

    bool isSet(char shortChar) const;
    bool isSet(const std::string& longName) const;
    // The value of the option (the first in the order of the parsed values); false when it
    // is absent or takes no value.
    bool getValue(char shortChar, std::string& value) const;
    bool getValue(const std::string& longName, std::string& value) const;
    // The number that `choices` gives for the option's value; false when the option is
    // absent or its value is not in `choices`.
    bool getChoice(const std::string& longName, int& number, const std::map<std::string, int>& choices) const;
    // The next positional value; false after the last.
    bool nextPositional(std::string& value);

    std::string usage() const;

    const std::vector<std::string>& getArguments() const { return arguments_; }
    const std::string& getProgramName() const { return programName_; }
    const std::string& getVersion() const { return version_; }
    const std::string& getRevision() const { return revision_; }
    // For a program whose build has a revision of its own.
    void setRevision(const std::string& revision) { revision_ = revision; }

private:
    struct OptionLess {
        bool operator()(const Option& left, const Option& right) const;
    };
    struct ParsedOptionLess {
        bool operator()(const ParsedOption& left, const ParsedOption& right) const;
    };

    const Option* findShort(char shortChar) const;
    const Option* findLong(const std::string& longName) const;
    const ParsedOption* findParsed(char shortChar) const;
    const ParsedOption* findParsed(const std::string& longName) const;
    // Handles an option given as a token with dashes; `index` moves past the tokens that it
    // consumes. False with the error text set on failure.
    bool parseOption(const Option& option, const std::string& writtenName, bool charsPending,
                     const std::vector<std::string>& tokens, std::size_t& index, std::string& error);
    bool addPositionalValue(const std::string& token, std::string& error);
    void applyDebugLevel() const;
    std::string optionBlock(const Option& option) const;

    std::vector<std::string> arguments_;
    std::set<Option, OptionLess> options_;
    int columnWidth_;
    std::vector<Option> positionalDeclarations_;
    std::string programName_;
    std::set<ParsedOption, ParsedOptionLess> parsedOptions_;
    std::vector<ParsedOption> positionalValues_;
    std::size_t positionalCursor_;
    std::string version_;
    std::string revision_;
    bool extraPositionalAllowed_;
    bool standardOptionsAdded_;
};

} // namespace ZarvelCorelib
