// The command-line parser: argument vectors to values or the exact error text, option
// declarations, the "debug" option's effect on the maximum log level, and the usage text.

#include "CmdParser.h"
#include "LogLevels.h"
#include "MaxLogLevelGuard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ZarvelCorelib;

namespace {

// The options of a poll parser plus one of each remaining kind.
CmdParser sampleParser() {
    CmdParser parser;
    // The third argument is false, so a token that fits no declaration is an error. With true, as
    // for the parser named open further down, such tokens are handed out as positional arguments
    // instead.
    parser.addStandardOptions("prog", true, false, true);
    parser.addValueOption("Source directory", 0, "srcdir");
    // The values are deliberately not in alphabetical order: the usage text lists them sorted, as
    // "csv, zarvel".
    parser.addChoiceOption("Output format", 0, "format", {"zarvel", "csv"});
    // Written on the command line as key=value in one token without dashes, unlike the value and
    // choice options, which take the next token.
    parser.addOption("Key setting", CmdParser::NameValue, 0, "key");
    parser.addOption("Verbose output", CmdParser::Flag, 'v', "verbose");
    // Takes everything after it as one text, so a command line can hold no further options behind
    // -r.
    parser.addOption("Rest of the line", CmdParser::Rest, 'r', "");
    return parser;
}

// One row of the table below. A row checks just the values and flags it lists; an empty list does
// not claim that nothing else was set.
struct ParseCase {
    const char* title;
    std::vector<std::string> tokens;
    std::string error;                         // empty: the parse succeeds
    std::map<std::string, std::string> values; // a one-character key is a short char
    // Names to ask isSet about, again with one character meaning the short char. An option that
    // was given with a value counts as set too, so "c" and "key" may stand here.
    std::vector<std::string> flags;
};

TEST(CmdParser, ArgumentVectorsGiveValuesOrTheExactError) {
    // Chars in one token are read from left to right, and a value char must be the last of them:
    // in "-v?c" followed by "f", v and ? are set and c takes "f", while "-cx" already fails at c,
    // before the undeclared x is looked at. A value option takes the next token whatever it looks
    // like, even "--help". One pair of enclosing quotes is removed from a plain value, but the
    // rest of the line keeps its quotes and is joined with single blanks. A repeated option
    // answers the smaller text, not the first or last one.
    const std::vector<ParseCase> cases = {
        {"program path alone", {"/opt/prog"}, "", {}, {}},
        {"no token at all", {}, "Missing executable argument", {}, {}},
        {"help by its char", {"p", "-?"}, "", {}, {"?", "help"}},
        {"help by its name", {"p", "--help"}, "", {}, {"?", "help"}},
        {"value option", {"p", "--srcdir", "/data/in"}, "", {{"srcdir", "/data/in"}}, {}},
        {"value option as the last token", {"p", "--srcdir"}, "Missing argument to 'srcdir' option", {}, {}},
        {"configuration option by char", {"p", "-c", "my.zconf"}, "", {{"c", "my.zconf"}}, {"c"}},
        {"value char inside an options token",
         {"p", "-cx"},
         "Option 'c' requires argument but is located inside an options token",
         {},
         {}},
        {"value char inside a token of declared chars",
         {"p", "-cv"},
         "Option 'c' requires argument but is located inside an options token",
         {},
         {}},
        {"flag chars before a value char", {"p", "-v?c", "f"}, "", {{"c", "f"}}, {"v", "verbose", "?"}},
        {"value char last in a token needs the next token",
         {"p", "-vc"},
         "Missing argument to 'c' option",
         {},
         {}},
        {"plain token", {"p", "plain"}, "Too many arguments", {}, {}},
        {"unknown name=value", {"p", "a=b"}, "Unknown option 'a'", {}, {}},
        {"name=value of another kind", {"p", "srcdir=x"}, "Option 'srcdir' must be option=value", {}, {}},
        {"name=value", {"p", "key=v=w"}, "", {{"key", "v=w"}}, {"key"}},
        {"name=value with empty value", {"p", "key="}, "", {{"key", ""}}, {}},
        {"not a name before the equals sign", {"p", "1a=b"}, "Too many arguments", {}, {}},
        {"unknown long option", {"p", "--bogus"}, "Unknown option 'bogus'", {}, {}},
        {"unknown short option", {"p", "-z"}, "Unknown option 'z'", {}, {}},
        {"unknown char after a flag", {"p", "-vz"}, "Unknown option 'z'", {}, {}},
        {"quoted value loses its quotes", {"p", "--srcdir", "\"a b\""}, "", {{"srcdir", "a b"}}, {}},
        {"two quotes are an empty value", {"p", "--srcdir", "\"\""}, "", {{"srcdir", ""}}, {}},
        {"one quote stays", {"p", "--srcdir", "\""}, "", {{"srcdir", "\""}}, {}},
        {"quote at one end only stays", {"p", "--srcdir", "\"abc"}, "", {{"srcdir", "\"abc"}}, {}},
        {"twice with two values answers the smaller",
         {"p", "--srcdir", "B", "--srcdir", "A"},
         "",
         {{"srcdir", "A"}},
         {}},
        {"choice", {"p", "--format", "csv"}, "", {{"format", "csv"}}, {}},
        {"choice not in the list", {"p", "--format", "xml"}, "Invalid argument to 'format' option", {}, {}},
        {"choice checked before quotes go",
         {"p", "--format", "\"csv\""},
         "Invalid argument to 'format' option",
         {},
         {}},
        {"rest of the line",
         {"p", "-v", "-r", "a", "--srcdir", "\"c d\""},
         "",
         {{"r", "a --srcdir \"c d\""}},
         {"verbose"}},
        {"rest without tokens", {"p", "-r"}, "Missing argument to 'r' option", {}, {}},
        {"empty tokens and a lone dash are ignored", {"p", "", "-", "-v"}, "", {}, {"v"}},
        {"after -- every token is positional", {"p", "--", "-v"}, "Too many arguments", {}, {}},
        {"a flag takes no value", {"p", "--verbose"}, "", {}, {"verbose"}},
        {"a value that looks like an option", {"p", "--srcdir", "--help"}, "", {{"srcdir", "--help"}}, {}},
        {"the first error ends the parse", {"p", "--bogus", "--srcdir"}, "Unknown option 'bogus'", {}, {}},
    };
    // Parsing can change the maximum log level of the whole process through the debug option, so
    // the level is guarded to keep later tests independent of this one.
    MaxLogLevelGuard restore;
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new parser for each row, so that neither values nor an error of the row before can
        // make a later one pass.
        CmdParser parser = sampleParser();
        std::string error;
        const bool parsed = parser.parse(c.tokens, error);
        // Success and an empty error text must go together: error starts empty, and a successful
        // parse has to leave it so.
        EXPECT_EQ(parsed, c.error.empty());
        EXPECT_EQ(error, c.error);
        // The tokens are kept unchanged, program path included, even when the parse failed or
        // there were none.
        EXPECT_EQ(parser.getArguments(), c.tokens);
        for (const auto& [name, expected] : c.values) {
            // A start value that no row expects, so that an option with an empty value, such as
            // "key=", is seen to be written and not just left alone.
            std::string value = "unset";
            // The length of the key picks the overload: "c" asks by short char, "srcdir" by long
            // name.
            const bool found =
                name.size() == 1 ? parser.getValue(name[0], value) : parser.getValue(name, value);
            EXPECT_TRUE(found) << name;
            EXPECT_EQ(value, expected) << name;
        }
        // Short and long name lead to the same option, which is why rows for "-?" list both "?"
        // and "help".
        for (const std::string& flag : c.flags)
            EXPECT_TRUE(flag.size() == 1 ? parser.isSet(flag[0]) : parser.isSet(flag)) << flag;
    }
}

TEST(CmdParser, QueriesOnFlagsAndAbsentOptions) {
    CmdParser parser = sampleParser();
    std::string error;
    ASSERT_TRUE(parser.parse({"/usr/bin/prog", "-v", "--format", "zarvel"}, error));
    EXPECT_EQ(parser.getProgramName(), "/usr/bin/prog");
    // Must survive the three failing queries below: getValue writes to its output only when it
    // returns true.
    std::string value = "kept";
    EXPECT_FALSE(parser.getValue("verbose", value)); // a flag has no value
    EXPECT_FALSE(parser.getValue("srcdir", value));
    EXPECT_FALSE(parser.getValue('c', value));
    EXPECT_EQ(value, "kept");
    // A declared option that was not on the command line is not set; being declared is not enough.
    EXPECT_FALSE(parser.isSet("srcdir"));
    EXPECT_FALSE(parser.isSet('?'));
    // getChoice looks up the parsed text in this map and answers the number beside it, here
    // "zarvel" and so 2.
    const std::map<std::string, int> formats = {{"csv", 1}, {"zarvel", 2}};
    int number = 0;
    EXPECT_TRUE(parser.getChoice("format", number, formats));
    EXPECT_EQ(number, 2);
    // Fails because srcdir was not given. The next call fails for another reason: the parsed value
    // "zarvel" has no entry in the map. Neither may touch number, which stays 2.
    EXPECT_FALSE(parser.getChoice("srcdir", number, formats));
    EXPECT_FALSE(parser.getChoice("format", number, {{"csv", 1}}));
    EXPECT_EQ(number, 2);
    // Parsing again starts from nothing.
    ASSERT_TRUE(parser.parse({"prog"}, error));
    EXPECT_FALSE(parser.isSet("format"));
}

TEST(CmdParser, DeclarationsThatAreRefused) {
    CmdParser parser;
    EXPECT_TRUE(parser.addOption("value", CmdParser::Value, 's', "same"));
    // The same kind with the same names is a duplicate and refused, while the next line shows that
    // the same names are accepted for another kind.
    EXPECT_FALSE(parser.addOption("again", CmdParser::Value, 's', "same"));
    EXPECT_TRUE(parser.addOption("other kind", CmdParser::Flag, 's', "same"));
    EXPECT_FALSE(parser.addOption("no names", CmdParser::Flag, 0, ""));
    // A choice needs its list of permitted values, which is the optional last parameter of
    // addOption.
    EXPECT_FALSE(parser.addOption("choice without values", CmdParser::Choice, 0, "choice"));
    // A positional argument is known by its place alone, so a name, a char or a value list is
    // refused, each tried on its own here. The description is what the usage text shows for it.
    EXPECT_FALSE(parser.addOption("positional with a name", CmdParser::Positional, 0, "name"));
    EXPECT_FALSE(parser.addOption("positional with a char", CmdParser::Positional, 'p', ""));
    EXPECT_FALSE(parser.addOption("positional with values", CmdParser::Positional, 0, "", {"a"}));
    EXPECT_TRUE(parser.addOption("input", CmdParser::Positional, 0, ""));
    // Char and name are valid and unused, so the kind number alone is the reason for the refusal.
    EXPECT_FALSE(parser.addOption("kind 6", 6, 'k', "kind"));
}

TEST(CmdParser, PositionalArgumentsFillTheirDeclarations) {
    CmdParser parser;
    parser.addStandardOptions("prog", false, false, false);
    // Each declaration makes room for one positional token. With two of them, two tokens pass and
    // a third gives "Too many arguments".
    parser.addOption("input", CmdParser::Positional, 0, "");
    parser.addOption("output", CmdParser::Positional, 0, "");
    std::string error;
    // Without the "--" the token "-out.txt" would be read as a group of short options. The "--"
    // itself is not handed out as a value.
    ASSERT_TRUE(parser.parse({"prog", "in.txt", "--", "-out.txt"}, error)) << error;
    std::string value;
    // Each call hands out the next value in command line order and moves on; false means that none
    // is left.
    ASSERT_TRUE(parser.nextPositional(value));
    EXPECT_EQ(value, "in.txt");
    ASSERT_TRUE(parser.nextPositional(value));
    EXPECT_EQ(value, "-out.txt");
    EXPECT_FALSE(parser.nextPositional(value));
    EXPECT_FALSE(parser.parse({"prog", "a", "b", "c"}, error));
    EXPECT_EQ(error, "Too many arguments");

    // No positional argument is declared here, yet any number is accepted, and tokens that look
    // like undeclared options come out in their original order among the others.
    CmdParser open;
    open.addStandardOptions("prog", false, true, false);
    ASSERT_TRUE(open.parse({"prog", "x", "--unknown", "-u", "y"}, error)) << error;
    std::vector<std::string> values;
    while (open.nextPositional(value))
        values.push_back(value);
    EXPECT_EQ(values, (std::vector<std::string>{"x", "--unknown", "-u", "y"}));
}

TEST(CmdParser, TheDebugOptionSetsTheProcessMaximumLevel) {
    struct DebugCase {
        std::vector<std::string> tokens;
        int maximum;
    };
    // Every row starts at 5. Level names are accepted in capitals, a word such as "loud" gives 0
    // without failing the parse, and a command line that also asks for help, version or revision
    // leaves the level at 5, whether that option stands before or after the debug option.
    const std::vector<DebugCase> cases = {
        {{"p", "--debug", "trace"}, 7},
        {{"p", "--debug", "ERROR"}, 2},
        {{"p", "--debug", "flood"}, 8},
        {{"p", "--debug", "loud"}, 0},
        {{"p", "--debug", "error", "--help"}, 5},
        {{"p", "--version", "--debug", "error"}, 5},
        {{"p", "--debug", "info", "--revision"}, 5},
        {{"p"}, 5},
    };
    MaxLogLevelGuard restore;
    for (const DebugCase& c : cases) {
        // The level belongs to the process and not to the parser, so it is set anew for each row.
        // The value 5 differs from what the first four rows expect, which makes a missing change
        // visible.
        setMaxLogLevel(5);
        CmdParser parser = sampleParser();
        std::string error;
        ASSERT_TRUE(parser.parse(c.tokens, error)) << error;
        EXPECT_EQ(maxLogLevel(), c.maximum) << c.tokens.back();
    }
}

TEST(CmdParser, ACopyKeepsTheOptionsAndTheParsedValues) {
    CmdParser parser = sampleParser();
    std::string error;
    ASSERT_TRUE(parser.parse({"prog", "--srcdir", "in"}, error));
    CmdParser copy;
    // Assigned to a parser that already exists, so that the assignment operator is tested and not
    // the copy constructor.
    copy = parser;
    std::string value;
    EXPECT_TRUE(copy.getValue("srcdir", value));
    EXPECT_EQ(value, "in");
    // Options and parsed values are copied but the program name is not. The numbers 17 and 22 are
    // the lengths of the two first lines with their line break.
    EXPECT_EQ(copy.usage().substr(0, 17), "Usage: [options]\n");
    EXPECT_EQ(parser.usage().substr(0, 22), "Usage: prog [options]\n");
}

TEST(CmdParser, UsageTextOfASampleOptionSet) {
    CmdParser parser = sampleParser();
    // The values are given in reverse so that the sorting shows, and are enough to force a break:
    // the first line has 53 characters up to "foxtrot,", and " golf," would make it 59, more than
    // the permitted 57.
    parser.addChoiceOption(
        "Phonetic letter", 'p', "letter",
        {"juliett", "india", "hotel", "golf", "foxtrot", "echo", "delta", "charlie", "bravo", "alpha"});
    parser.addOption("input file", CmdParser::Positional, 0, "");
    // The widest long name, "revision", makes the column width 12: the option column is 21
    // wide and the value lists stand 23 blanks in, broken to lines of at most 57.
    const std::string expected =
        "Usage: prog [options] <input file>\n"
        "Options:\n"
        "  -?\n"
        "    --help           : Display this help text\n"
        "  --version          : Display version information\n"
        "  --revision         : Display SVN revision information\n"
        "  --debug <arg>      : Set debug level\n"
        "  -c <arg>           : Specify configuration file explicitly\n"
        "  --srcdir <arg>     : Source directory\n"
        "  --format <arg>     : Output format\n"
        "                       (One of: csv, zarvel)\n"
        "  key=<value>        : Key setting\n"
        "  -v\n"
        "    --verbose        : Verbose output\n"
        "  -r <arg>           : Rest of the line\n"
        "  -p <arg>\n"
        "    --letter <arg>   : Phonetic letter\n"
        "                       (One of: alpha, bravo, charlie, delta, echo, foxtrot,\n"
        "                       golf, hotel, india, juliett)\n";
    // No parse comes before this: the text depends on the declarations alone.
    EXPECT_EQ(parser.usage(), expected);
}

TEST(CmdParser, UsageTextEdges) {
    // Without any option both the "[options]" mark and the "Options:" block are left out, and
    // without a program name there is no blank after the colon.
    CmdParser bare;
    EXPECT_EQ(bare.usage(), "Usage:\n");
    bare.addOption("file", CmdParser::Positional, 0, "");
    EXPECT_EQ(bare.usage(), "Usage: <file>\n");

    // A long name widens the column: width 25 + 4, lines padded to 38.
    CmdParser wide;
    // With all three switches false this adds no option and just sets the program name.
    wide.addStandardOptions("tool", false, false, false);
    wide.addOption("Long one", CmdParser::Value, 0, "a-rather-long-option-name");
    wide.addOption("Short", CmdParser::Flag, 'q', "");
    EXPECT_EQ(wide.usage(), "Usage: tool [options]\n"
                            "Options:\n"
                            "  --a-rather-long-option-name <arg>   : Long one\n"
                            "  -q                                  : Short\n");

    // Above a width of 69 the line length of the value lists wraps round modulo 256: a
    // width of 300 gives lines of at most 25.
    CmdParser wider;
    // 296 characters plus 4 make the width of 300.
    const std::string name(296, 'n');
    wider.addChoiceOption("Many", 0, name, {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"});
    // The value lists stand 11 blanks further in than the width, 300 + 11 = 311, just as 12 + 11 =
    // 23 in the sample above.
    const std::string indent(311, ' ');
    EXPECT_EQ(wider.usage(), "Usage: [options]\nOptions:\n  --" + name + " <arg>   : Many\n" + indent +
                                 "(One of: alpha, bravo,\n" + indent + "charlie, delta, echo,\n" + indent +
                                 "foxtrot, golf)\n");
}

} // namespace
