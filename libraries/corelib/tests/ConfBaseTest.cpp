// (path, type) -> value or error, asked through ConfAgent on trees that ConfFile loaded
// into ConfBase over the real bus.

#include "ConfBase.h"
#include "ConfAgent.h"
#include "ConfDataParam.h"
#include "ConfFile.h"
#include "ConfKeywordParam.h"

#include "ConfTreeDump.h"
#include "FileContents.h"
#include "LogEntrySink.h"
#include "MaxLogLevelGuard.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace ZarvelCorelib;

namespace {

// Paths in queries start below "root", so the first entry is asked for as "directories.log".
// Several values are awkward on purpose: a directory with slashes at its end, a number followed by
// a letter, "True" with a capital, the largest 64-bit unsigned number, and references that form
// circles, lead nowhere or are never closed.
const char* const tree =
    "root {\n"
    " directories {\n  log {\n   type=dir\n   value=C:/data//\n  }\n }\n"
    " log {\n  level {\n   type=string\n   value=debug\n  }\n }\n"
    " flags {\n  on {\n   type=bool\n   value=yes\n  }\n  off {\n   type=bool\n   value=True\n  }\n }\n"
    " n {\n  type=int\n  value=-42x\n }\n"
    " u {\n  type=uint\n  value=18446744073709551615\n }\n"
    " f {\n  type=float\n  value=2.5\n }\n"
    " list {\n  type=list\n  separator=,\n  a,b\n }\n"
    " when {\n  type=datetime\n  value=2000-01-02T00:00:00Z\n }\n"
    " ref {\n"
    "  a {\n   type=string\n   value=${ref.b}/x\n  }\n"
    "  b {\n   type=dir\n   value=C:/data\n  }\n"
    "  self {\n   type=string\n   value=<${ref.self}>\n  }\n"
    "  loop1 {\n   type=file\n   value=${ref.loop2}\n  }\n"
    "  loop2 {\n   type=string\n   value=${ref.loop1}\n  }\n"
    "  missing {\n   type=string\n   value=${nope}/${ and\n  }\n"
    "  num {\n   type=string\n   value=n=${n} l=${list} top=${}\n  }\n"
    " }\n"
    "}\n";

// Gives each test a base that already holds the tree above, and an agent to question it. Nothing
// connects the two directly; they meet on the message bus.
class ConfBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZarvelTest::writeFile(temp / "app.zconf", tree);
        // The base is a member and so exists before SetUp runs; without it nobody would take the
        // data. The false asks for a merge with what the base holds, while true replaces it.
        ConfFile().load(temp / "app.zconf", false);
    }

    // The value as text, or "ClassName: message" of the error.
    std::string ask(const std::string& path, int type) {
        // The type decides which C++ variable has to stand behind the pointer, since the answer is
        // written through it. A type added here needs a variable that fits it.
        try {
            switch (type) {
            case ConfTypeBool: {
                bool value = false;
                // The parameter object belongs to the agent once it is passed to query, also when
                // the query throws, so nothing is deleted here. The last argument is false for
                // reading and true for changing.
                agent.query(new ConfQueryParam(path, type, &value, false));
                return value ? "true" : "false";
            }
            // A date is answered as a whole number of milliseconds and can share the signed 64-bit
            // variable.
            case ConfTypeInt:
            case ConfTypeDateTime: {
                int64_t value = 0;
                agent.query(new ConfQueryParam(path, type, &value, false));
                return std::to_string(value);
            }
            case ConfTypeUInt: {
                uint64_t value = 0;
                agent.query(new ConfQueryParam(path, type, &value, false));
                return std::to_string(value);
            }
            case ConfTypeFloat: {
                double value = 0;
                agent.query(new ConfQueryParam(path, type, &value, false));
                // std::to_string always prints six decimals, which is why 2.5 is expected as
                // "2.500000".
                return std::to_string(value);
            }
            case ConfTypeList:
            case ConfTypeSubEntries: {
                std::list<std::string> value;
                agent.query(new ConfQueryParam(path, type, &value, false));
                std::string text;
                // The bar follows each item instead of separating them, so an empty list gives ""
                // while a list with one empty item would give "|".
                for (const std::string& item : value)
                    text += item + "|";
                return text;
            }
            // Besides strings, directories and files this also takes types that cannot be read,
            // such as ConfTypeNone; those end in the handler below.
            default: {
                std::string value;
                agent.query(new ConfQueryParam(path, type, &value, false));
                return value;
            }
            }
        } catch (const Exception& error) {
            // With true the name of the exception class stands before the message, so one
            // comparison checks both.
            return error.getMessage(true);
        }
    }

    // Members are destroyed in reverse order: the agent goes first, then the base, and the
    // directory with the loaded file last.
    ZarvelTest::TempDirectory temp;
    ConfBase base;
    ConfAgent agent;
};

TEST_F(ConfBaseTest, TypedQueries) {
    struct Case {
        std::string path;
        int type;
        std::string result;
    };
    // A directory is read without its trailing slashes and only as its own type, not as a string.
    // "-42x" is read up to the first character that is no digit, and "True" counts as false. A
    // reference may point to an entry of another type: "${ref.b}/x" becomes "C:/data/x", and a
    // list is inserted as its raw text "a,b". A circle replaces the whole answer by the error
    // mark, so the angle brackets around ${ref.self} vanish too. A reference to an unknown path or
    // without a closing brace stays as written, and "${}" becomes empty.
    const Case cases[] = {
        {"log.level", ConfTypeString, "debug"},
        {"directories.log", ConfTypeDir, "C:/data"},
        {"directories.log", ConfTypeString,
         "Query_WrongType: Configuration entry \"directories.log\" is not of requested type (string)"},
        {"log.level", ConfTypeDir,
         "Query_WrongType: Configuration entry \"log.level\" is not of requested type (dir)"},
        {"nope", ConfTypeString, "Query_NotFound: Configuration entry \"nope\" was not found"},
        {"log..level", ConfTypeString, "Query_NotFound: Configuration entry \"log..level\" was not found"},
        {"flags.on", ConfTypeBool, "true"},
        {"flags.off", ConfTypeBool, "false"},
        {"n", ConfTypeInt, "-42"},
        {"u", ConfTypeUInt, "18446744073709551615"},
        {"f", ConfTypeFloat, "2.500000"},
        {"list", ConfTypeList, "a|b|"},
        {"", ConfTypeSubEntries, "directories|log|flags|n|u|f|list|when|ref|"},
        {"flags", ConfTypeSubEntries, "on|off|"},
        {"n", ConfTypeSubEntries, ""},
        // 2000-01-02 is 36525 days after 1900-01-01, whose midnight counts as one day.
        {"when", ConfTypeDateTime, std::to_string((36525LL + 1) * 86400000LL)},
        {"", ConfTypeNone,
         "Query_WrongType: Got request for configuration entry \"\" of type none, but no such type is "
         "defined"},
        {"log", ConfTypeCreate,
         "Query_WrongType: Configuration entry \"log\" is not of requested type (undefined)"},
        // References.
        {"ref.a", ConfTypeString, "C:/data/x"},
        {"ref.self", ConfTypeString, "[ERROR:CIRCULAR-REFERENCE]"},
        {"ref.loop1", ConfTypeFile, "[ERROR:CIRCULAR-REFERENCE]"},
        {"ref.missing", ConfTypeString, "${nope}/${ and"},
        {"ref.num", ConfTypeString, "n=-42 l=a,b top="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.path, c.type), c.result) << c.path << " " << c.type;
}

TEST_F(ConfBaseTest, ExpansionIsBounded) {
    // Each level refers twice to the level below: the text would double at every level.
    std::string text = "root {\n grow {\n  g0 {\n   type=string\n   value=xxxxxxxx\n  }\n";
    // A second chain whose texts are all empty. Its result never grows, so a limit on length alone
    // would not stop it, yet the number of references still doubles at each level.
    std::string empty = " hollow {\n  h0 {\n   type=string\n   value=\n  }\n";
    // Level i holds 2^i copies of level 0: g10 is 8 * 1024 = 8192 characters long, while g30 would
    // be 8 * 2^30, more than eight thousand million.
    for (int i = 1; i <= 30; ++i) {
        std::string below = std::to_string(i - 1), level = std::to_string(i);
        text += "  g" + level + " {\n   type=string\n   value=${grow.g" + below + "}${grow.g" + below +
                "}\n  }\n";
        empty += "  h" + level + " {\n   type=string\n   value=${hollow.h" + below + "}${hollow.h" + below +
                 "}\n  }\n";
    }
    ZarvelTest::writeFile(temp / "grow.zconf", text + " }\n" + empty + " }\n}\n");
    // With true the tree from SetUp is replaced, so only the two chains are left in the base.
    ConfFile().load(temp / "grow.zconf", true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask("grow.g10", ConfTypeString), std::string(8 << 10, 'x'));
    EXPECT_EQ(ask("grow.g30", ConfTypeString), "[ERROR:EXPANSION-TOO-LARGE]");
    // Ten levels mean about a thousand references and must still work. Thirty levels mean about a
    // thousand million, which has to be refused although the result would be empty.
    EXPECT_EQ(ask("hollow.h10", ConfTypeString), "");
    EXPECT_EQ(ask("hollow.h30", ConfTypeString), "[ERROR:EXPANSION-TOO-LARGE]");
    // The limit must take effect during the expansion. Expanding everything first and then
    // measuring it would give the same texts but take far longer or run out of memory.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(ConfBaseTest, SetCreateAndRemove) {
    std::string description = "made by a test";
    // Creating an entry carries no value, hence the null pointer; the type of the new entry goes
    // into creationType, because the type of the query itself already says "create".
    auto* create = new ConfQueryParam("made.here", ConfTypeCreate, nullptr, true);
    create->creationType = ConfTypeString;
    // Only the address is stored, so the string has to live until the query is done.
    create->description = &description;
    agent.query(create);
    std::string value = "v1";
    // The value comes in a second query, which must name the type the entry was created with.
    agent.query(new ConfQueryParam("made.here", ConfTypeString, &value, true));
    EXPECT_EQ(ask("made.here", ConfTypeString), "v1");
    EXPECT_EQ(base.findNode("made.here")->getAttributes().at("description"), "made by a test");
    // The parent did not exist and was made along the way, as a plain node without a type.
    EXPECT_EQ(base.findNode("made")->getType(), ConfTypeNone);

    int64_t number = 7;
    agent.query(new ConfQueryParam("n", ConfTypeInt, &number, true));
    // The whole old text "-42x" is replaced, not just its number.
    EXPECT_EQ(ask("n", ConfTypeInt), "7");

    std::string listText = "x;y;";
    auto* setList = new ConfQueryParam("list", ConfTypeList, &listText, true);
    // For a list given as one text the separator says where to cut it. The separator at the end of
    // "x;y;" does not add an empty third item.
    setList->separator = ';';
    setList->attributes["ltype"] = "str";
    agent.query(setList);
    EXPECT_EQ(ask("list", ConfTypeList), "x|y|");
    std::list<std::string> list{"p", "q"};
    auto* setList2 = new ConfQueryParam("list", ConfTypeList, &list, true);
    // The "ltype" attribute tells the receiver what the pointer leads to: "str" for a std::string,
    // "list" for a std::list of strings. It has to agree with the variable passed, as the compiler
    // cannot check it.
    setList2->attributes["ltype"] = "list";
    agent.query(setList2);
    EXPECT_EQ(ask("list", ConfTypeList), "p|q|");

    // Runs a query that is expected to fail and gives class name and message, or "no error" so
    // that an unexpected success shows up as a difference in text.
    auto failure = [&](ConfQueryParam* parameter) {
        try {
            agent.query(parameter);
        } catch (const Exception& error) {
            return error.getMessage(true);
        }
        return std::string("no error");
    };
    auto* badKind = new ConfQueryParam("list", ConfTypeList, &list, true);
    // A kind that is neither "str" nor "list" is refused before anything is changed; the check
    // after it finds the items of the previous step.
    badKind->attributes["ltype"] = "vector";
    EXPECT_EQ(failure(badKind),
              "Query_BadListKind: Cannot set list entry \"list\" from a value of kind \"vector\"");
    EXPECT_EQ(ask("list", ConfTypeList), "p|q|");
    // Setting does not change the type of an entry: a string entry refuses a directory value.
    EXPECT_EQ(failure(new ConfQueryParam("log.level", ConfTypeDir, &value, true)),
              "Query_WrongType: Configuration entry \"log.level\" is not of requested type (dir)");
    // Setting does not create an entry either; that takes a separate query of type ConfTypeCreate.
    EXPECT_EQ(failure(new ConfQueryParam("none.such", ConfTypeString, &value, true)),
              "Query_NotFound: Configuration entry \"none.such\" was not found");
    // Dates can be read but not set, so the same type that works in TypedQueries is reported here
    // as not defined.
    int64_t millis = 0;
    EXPECT_EQ(
        failure(new ConfQueryParam("when", ConfTypeDateTime, &millis, true)),
        "Query_WrongType: Got request for configuration entry \"when\" of type datetime, but no such type is "
        "defined");
    // A path for a new entry must not be empty and must not contain an empty part, as "a..b" does
    // between its dots.
    EXPECT_EQ(failure(new ConfQueryParam("", ConfTypeCreate, nullptr, true)),
              "Query_InvalidPath: Invalid configuration node path \"\"");
    EXPECT_EQ(failure(new ConfQueryParam("a..b", ConfTypeCreate, nullptr, true)),
              "Query_InvalidPath: Invalid configuration node path \"a..b\"");
    EXPECT_EQ(failure(new ConfQueryParam("", ConfTypeRemove, nullptr, true)),
              "Query_InvalidPath: Invalid configuration node path \"\"");
    // Removing an unknown entry counts as an invalid path, not as "not found", which is what
    // reading and setting report.
    EXPECT_EQ(failure(new ConfQueryParam("none", ConfTypeRemove, nullptr, true)),
              "Query_InvalidPath: Invalid configuration node path \"none\"");
    // A node can be removed while it still has an entry below it, here "made.here".
    EXPECT_EQ(failure(new ConfQueryParam("made", ConfTypeRemove, nullptr, true)), "no error");
    EXPECT_TRUE(base.findNode("made").isNull());
    // A null parameter is reported as lack of memory and must not be dereferenced by the agent.
    EXPECT_EQ(failure(nullptr), "Query_OutOfMemory: Out of memory");
}

TEST_F(ConfBaseTest, ErrorTemplatesCarryTheirMessageIds) {
    std::string text;
    int64_t number = 0;
    std::list<std::string> list;
    // Gives the raw template in place of the finished message: the id after the @ sign, the text
    // in braces and a % for each argument not yet filled in. A change to one of these ids or texts
    // has to be repeated here.
    auto templateOf = [&](ConfQueryParam* parameter) {
        try {
            agent.query(parameter);
        } catch (const Exception& error) {
            return error.getTemplate();
        }
        return std::string("no error");
    };
    // The attribute has to be set after construction, which cannot be written inside the table
    // below, so a small function prepares the parameter.
    auto badKind = [&] {
        auto* parameter = new ConfQueryParam("list", ConfTypeList, &list, true);
        parameter->attributes["ltype"] = "vector";
        return parameter;
    };
    struct Case {
        // Created together with the table and given up to the agent when the row is run, so no row
        // may be queried twice.
        ConfQueryParam* parameter;
        std::string messageTemplate;
    };
    const Case cases[] = {
        {new ConfQueryParam("nope", ConfTypeString, &text, false),
         "@conf-agent.query.not-found{Configuration entry \"%\" was not found};"},
        {new ConfQueryParam("log.level", ConfTypeDir, &text, false),
         "@conf-agent.query.wrong-type{Configuration entry \"%\" is not of requested type (%)};"},
        {new ConfQueryParam("when", ConfTypeDateTime, &number, true),
         "@conf-agent.query.unknown-type{Got request for configuration entry \"%\" of type %, but no such "
         "type "
         "is defined};"},
        {new ConfQueryParam("", ConfTypeCreate, nullptr, true),
         "@conf-agent.query.invalid-path{Invalid configuration node path \"%\"};"},
        {badKind(),
         "@conf-agent.query.bad-list-kind{Cannot set list entry \"%\" from a value of kind \"%\"};"},
        {nullptr, "@out-of-memory{Out of memory};"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(templateOf(c.parameter), c.messageTemplate);
}

TEST_F(ConfBaseTest, KeywordsAndRawPaths) {
    // A plain bus member without the comfort of ConfAgent, used to send the base messages that are
    // built by hand.
    ImsAgent sender("test-sender");
    // The first part is the keyword and the second the path it stands for, so "%a%" means "log"
    // from here on. The object stays on the stack and must outlive the send.
    ConfKeywordParam keyword("a", "log");
    ImsMessage registerMessage("conf", "keyword", "", &keyword);
    // True means that a receiver handled the message. The queries below rely on the registration,
    // so the test stops if it failed.
    ASSERT_TRUE(sender.sendMessage(registerMessage));
    // Becomes "log.level" before the lookup. The unknown "%b%" in the next query stays in the
    // path, and the error message shows it unchanged.
    EXPECT_EQ(ask("%a%.level", ConfTypeString), "debug");
    EXPECT_EQ(ask("%b%.level", ConfTypeString),
              "Query_NotFound: Configuration entry \"%b%.level\" was not found");
    // The raw path goes out in the first part and the answer comes back in the second, which
    // starts empty.
    ConfKeywordParam raw("%a%/%b%/%open", "");
    ImsMessage rawMessage("conf", "rawpath", "", &raw);
    ASSERT_TRUE(sender.sendMessage(rawMessage));
    // The known keyword is replaced and the unknown one kept with its percent signs, while
    // "%open", which has no closing sign, is dropped together with what follows it.
    EXPECT_EQ(raw.second, "log/%b%/");
}

TEST_F(ConfBaseTest, DataThatCannotBeMergedIsNotHandled) {
    ConfBase second; // both bases refuse it, each reading the stream from its start
    ConfNodePtr other = ConfNode::factory("other");
    StringStream stream;
    other->serialize(stream);
    // Holds just the address of the stream, so the stream has to live until the message has been
    // sent.
    ConfDataParam parameter(&stream);
    ImsMessage message("conf", "data", "", &parameter);
    ImsAgent sender("test-sender");
    // Refused data must look unhandled to the sender, so that a failed load can be told from a
    // successful one.
    EXPECT_FALSE(sender.sendMessage(message));
}

// Stands in the way of configuration queries and throws out of its handler, so that the error
// travels through the agent's send and not back as an answer.
class ThrowingReceiver : public ImsAgent {
public:
    // The hook is limited to "conf" messages of the kind "query"; its number is kept because
    // removing it needs the number.
    ThrowingReceiver() : ImsAgent("thrower") { hook_ = setMessageHook(false, "conf", "query", "", 0); }
    // Without this the bus would keep calling an object that no longer exists.
    ~ThrowingReceiver() override { removeMessageHook(hook_); }
    int handleHookedMessage(std::uint64_t, const ImsMessage&) override {
        throw Exception("@test.thrown{thrown};");
    }

private:
    std::uint64_t hook_;
};

TEST_F(ConfBaseTest, ParameterIsFreedWhenAnErrorPassesThroughTheSend) {
    // Created after SetUp, so loading the tree is over before the hook is in place, and removed
    // when the test ends.
    ThrowingReceiver thrower;
    std::string value;
    // The leak checker at exit reports the parameter if the agent lost it.
    EXPECT_THROW(agent.query(new ConfQueryParam("log.level", ConfTypeString, &value, false)), Exception);
}

// Pins the exact log output of a load, a query, a change, the keyword messages and a failed merge.
TEST(ConfTraces, LoadQueriesKeywordsAndAFailedMerge) {
    MaxLogLevelGuard restore;
    // The trace lines expected below would not be written at a lower maximum level.
    setMaxLogLevel(LogLevelTrace);
    ZarvelTest::TempDirectory temp;
    const std::string path = temp / "app.zconf";
    ZarvelTest::writeFile(path, "root {\n a {\n  type=string\n  value=v\n }\n}\n");
    ConfBase base;
    ConfFile file;
    ConfAgent agent;
    ImsAgent sender("test-sender");
    // Created after the base, the file and the agents, so whatever they log while being built is
    // not recorded.
    ZarvelTest::LogEntrySink sink(std::set<std::string>{"conffile", "confbase"});

    file.load(path, false);
    // The same file again, now with true: the traces differ from the first load in one line,
    // "Replaced" in place of "Merged".
    file.load(path, true);
    EXPECT_EQ(agent.queryString("a"), "v");
    std::string value = "w";
    agent.query(new ConfQueryParam("a", ConfTypeString, &value, true));
    ConfKeywordParam keyword("k", "a");
    ImsMessage registerMessage("conf", "keyword", "", &keyword);
    sender.sendMessage(registerMessage);
    ConfKeywordParam raw("%k%.b", "");
    ImsMessage rawMessage("conf", "rawpath", "", &raw);
    sender.sendMessage(rawMessage);
    // Compared to the letter and in order. Each load gives seven lines, and the cache lines of the
    // base come before "Successfully sent" because the send returns after the base has handled the
    // data. The read, the change, the keyword and the raw path add three lines each, 26 in total.
    const std::vector<std::string> expected = {
        "debug ConfFile::loadFileIntoMemory: Loading \"" + path + "\"",
        "debug ConfFile::loadFileIntoMemory: Successfully loaded",
        "debug ConfFile::sendToBase: Sending to local configuration base",
        "debug ConfBase::cache: Handling incoming message",
        "trace ConfBase::cache: Unstreaming cache message data",
        "debug ConfBase::cache: Merged new configuration data with old",
        "debug ConfFile::send: Successfully sent",
        "debug ConfFile::loadFileIntoMemory: Loading \"" + path + "\"",
        "debug ConfFile::loadFileIntoMemory: Successfully loaded",
        "debug ConfFile::sendToBase: Sending to local configuration base",
        "debug ConfBase::cache: Handling incoming message",
        "trace ConfBase::cache: Unstreaming cache message data",
        "debug ConfBase::cache: Replaced old configuration data",
        "debug ConfFile::send: Successfully sent",
        "trace ConfBase::query: Handling incoming message",
        "trace ConfBase::query: Extacting query details from message",
        "trace ConfBase::get: Path=\"a\"",
        "trace ConfBase::query: Handling incoming message",
        "trace ConfBase::query: Extacting query details from message",
        "trace ConfBase::set: Path=\"a\"",
        "trace ConfBase::registerKeyword: Handling incoming message",
        "trace ConfBase::registerKeyword: Extacting keyword details from message",
        "trace ConfBase::registerKeyword: Keyword=\"k\", Path=\"a\"",
        "trace ConfBase::processPath: Handling incoming message",
        "trace ConfBase::processPath: Extacting path details from message",
        "trace ConfBase::processPath: Raw path=\"%k%.b\"",
    };
    EXPECT_EQ(sink.lines(), expected);

    // A tree that cannot be merged is a warning with the raw template and the stream's text.
    sink.entries.clear();
    ConfNodePtr other = ConfNode::factory("other");
    StringStream stream;
    other->serialize(stream);
    ConfDataParam parameter(&stream);
    ImsMessage data("conf", "data", "", &parameter);
    EXPECT_FALSE(sender.sendMessage(data));
    // Two lines tell that the message arrived and is being unstreamed; the warning is the third
    // entry and so has index 2.
    ASSERT_EQ(sink.entries.size(), 3u);
    const ZarvelTest::LogEntrySink::Entry& warning = sink.entries[2];
    EXPECT_EQ(warning.fields.level, LogLevelWarning);
    EXPECT_EQ(warning.group, "functional");
    // The text keeps the % unfilled, while the filled form further down has the text of the stream
    // in its place. Both are checked because a reader of the log may get either.
    EXPECT_EQ(warning.fields.text,
              "@config.cache.merge{Failed to merge new configuration data with old}; (New data stream: %)");
    EXPECT_EQ(warning.filled,
              "@config.cache.merge{Failed to merge new configuration data with old}; (New data "
              "stream: " +
                  stream.getText() + ")");
}

// Tells apart two failures that look alike to a caller: a base that has no such entry, and no base
// at all. The shared fixture is not used because it would always provide a base.
TEST(ConfBaseEmpty, QueriesBeforeAnyConfigurationAndWithoutBase) {
    ConfAgent agent;
    {
        // Lives only inside this block. After its end nobody answers configuration messages, which
        // is what the rest of the test needs.
        ConfBase base;
        try {
            agent.queryString("log.level");
            // Reached only if the query did not throw, which would otherwise pass unnoticed.
            FAIL();
        } catch (const ConfAgent::Query_NotFound& e) {
            // With false the class name and its colon are left out, but the blank that follows
            // them stays at the front.
            EXPECT_EQ(e.getMessage(false), " Configuration entry \"log.level\" was not found");
        }
    }
    // The same kind of query now gets no receiver, so the agent reports the bus as not working
    // instead of a missing entry.
    try {
        agent.queryDir("directories.log");
        FAIL();
    } catch (const ConfAgent::Query_ImsNotWorking& e) {
        EXPECT_EQ(e.getMessage(false),
                  " Failed to query configuration entry \"directories.log\" because IMS isn't working");
        EXPECT_EQ(e.getTemplate(),
                  "@conf-agent.query.ims-not-working{Failed to query configuration entry \"%\" "
                  "because IMS isn't working};");
    }
    try {
        // Local keys have an exception class and a message id of their own, so a handler for
        // Query_ImsNotWorking would not catch this one.
        agent.getLocalString("Resources\\StartupLogDir", false);
        FAIL();
    } catch (const ConfAgent::GetLocal_ImsNotWorking& e) {
        EXPECT_EQ(e.getMessage(false),
                  " Failed to query local configuration key \"Resources\\StartupLogDir\" because "
                  "IMS isn't working");
        EXPECT_EQ(e.getTemplate(),
                  "@conf-agent.get-local.ims-not-working{Failed to query local configuration "
                  "key \"%\" because IMS isn't working};");
    }
}

} // namespace
