// Configuration file bytes -> the tree the configuration base holds after the load, or
// the error class and its message. Files are loaded through the real bus.

#include "ConfFile.h"
#include "ConfBase.h"

#include "ConfTreeDump.h"
#include "FileContents.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

using namespace ZarvelCorelib;

namespace {

class ConfFileTest : public ::testing::Test {
protected:
    // Loads bytes through a ConfFile into the base; the dump of the base's tree, or
    // "ClassName: message" of the error with the file's path written as FILE.
    std::string load(const std::string& bytes, const std::string& name = "app.zconf") {
        std::string path = temp / name;
        ZarvelTest::writeFile(path, bytes);
        return loadPath(path);
    }
    std::string loadPath(const std::string& path) {
        ConfBase base;
        ConfFile file;
        try {
            file.load(path, false);
        } catch (const Exception& error) {
            lastTemplate = error.getTemplate();
            std::string message = error.getMessage(true);
            for (std::size_t at; (at = message.find(path)) != std::string::npos;)
                message.replace(at, path.size(), "FILE");
            return message;
        }
        EXPECT_TRUE(file.getTree().isNull());
        return ZarvelTest::dumpTree(*base.getCache());
    }

    ZarvelTest::TempDirectory temp;
    std::string lastTemplate; // of the last error
};

const char* const sample = "root {\n"
                           "  directories {\n"
                           "    log {\n"
                           "      type=dir\n"
                           "      value=C:\\Logs\n"
                           "    }\n"
                           "  }\n"
                           "  log {\n"
                           "    level {\n"
                           "      type=string\n"
                           "      value=debug\n"
                           "    }\n"
                           "  }\n"
                           "}\n";

const char* const sampleDump = "root type=0\n"
                               "  directories type=0\n"
                               "    log type=10 value=\"C:\\Logs\"\n"
                               "  log type=0\n"
                               "    level type=5 value=\"debug\"\n";

TEST_F(ConfFileTest, Grammar) {
    struct Case {
        std::string bytes, result;
    };
    const Case cases[] = {
        {sample, sampleDump},
        // Whatever follows the top node's "}" is not read.
        {"root {\n}\nthis { is not read", "root type=0\n"},
        // Names lose their blanks and line ends; a child's name may hold a ".".
        {"ro ot\n{ my node {\n} a.b{}\n}", "root type=0\n  mynode type=0\n  a.b type=0\n"},
        // Attribute values run to the line end; one pair of surrounding quotes goes.
        {"root {\n a {\n type=string\n value=\"C:\\Program Files\\x \"\n note= two words \n}\n}",
         "root type=0\n  a type=5 value=\"C:\\Program Files\\x \" @note=\" two words \"\n"},
        {"root {\n a {\n value=\"open\n other=\"\n later=1\n later=2\n}\n}",
         "root type=0\n  a type=0 value=\"\"open\" @later=\"2\" @other=\"\"\"\n"},
        {"root {\n f {\ntype=double\nvalue=1.5\n}\n g{type=time-of-day\nvalue=12:00:00\n}}",
         "root type=0\n  f type=4 value=\"1.5\"\n  g type=7 value=\"12:00:00\"\n"},
        // List elements: separator, line feeds, quotes and escapes.
        {"root {\n l {\n  type=list\n  separator=,\n  a, b,\"c d\"\n  \"x\\\"y\" \"p\\q\"\n  r\\s\n\n  "
         "e,,f\n  g }\n}",
         "root type=0\n  l type=12 sep=\",\" list=[\"a\",\"b\",\"c "
         "d\",\"x\"yp\\q\",\"r\\s\",\"e\",\"\",\"f\"]\n"},
        {"root {\n l {\n  type=list\n  one\n  two three\n }\n}",
         "root type=0\n  l type=12 sep=\"\\n\" list=[\"one\",\"twothree\"]\n"},
        {"root {\n l {\n  type=list\n  separator=\n  \"a\nb\"\n }\n}",
         "root type=0\n  l type=12 sep=\"\\n\" list=[\"a\\nb\"]\n"},
        {"root {\n l {\n  type=list\n  separator= \n  a b\n }\n}",
         "root type=0\n  l type=12 sep=\" \" list=[\"ab\"]\n"},
        // "type" after list elements: the element bytes join the next attribute name.
        {"root {\n l {\n  separator=,\n  a,b\n  type=list\n }\n}",
         "root type=0\n  l type=0 @a,btype=\"list\"\n"},
        // Carriage returns are dropped: CRLF files load like LF files.
        {"root {\r\n a {\r\n  type=string\r\n  value=\"x\"\r\n }\r\n l {\r\n  type=list\r\n  \"p\rq\",\r\n "
         "}\r\n}\r\n",
         "root type=0\n  a type=5 value=\"x\"\n  l type=12 sep=\"\\n\" list=[\"pq,\"]\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(c.bytes), c.result) << c.bytes;
}

TEST_F(ConfFileTest, Errors) {
    const char* const prematureEnd =
        "@conf-file.load.premature-end-of-file{Premature end of file in line % in file \"%\"};";
    const char* const invalidName =
        "@conf-file.load.invalid-node-name{Invalid node name in line % in file \"%\"};";
    const char* const invalidType =
        "@conf-file.load.invalid-node-type{Invalid node type \"%\" in line % in file \"%\"};";
    struct Case {
        std::string bytes, result, messageTemplate;
    };
    const Case cases[] = {
        {"", "Load_PrematureEndOfFile: Premature end of file in line 1 in file \"FILE\"", prematureEnd},
        {"root {\n a {\n", "Load_PrematureEndOfFile: Premature end of file in line 3 in file \"FILE\"",
         prematureEnd},
        {"root {\n value=x", "Load_PrematureEndOfFile: Premature end of file in line 2 in file \"FILE\"",
         prematureEnd},
        {"ro.ot {\n}", "Load_InvalidNodeName: Invalid node name in line 1 in file \"FILE\"", invalidName},
        {"\nroot}{\n}", "Load_InvalidNodeName: Invalid node name in line 2 in file \"FILE\"", invalidName},
        {"r\x01oot {\n}", "Load_InvalidNodeName: Invalid node name in line 1 in file \"FILE\"", invalidName},
        {"r\xc3\xa4 {\n}", "Load_InvalidNodeName: Invalid node name in line 1 in file \"FILE\"", invalidName},
        {"root {\n\n {\n}\n}", "Load_MissingNodeName: Missing node name in line 3 in file \"FILE\"",
         "@conf-file.load.missing-node-name{Missing node name in line % in file \"%\"};"},
        {"root {\n =x\n}", "Load_MissingAttributeName: Missing attribute name in line 2 in file \"FILE\"",
         "@conf-file.load.missing-attribute-name{Missing attribute name in line % in file \"%\"};"},
        // The line count includes the line feed that ended the value.
        {"root {\n type = string\n}",
         "Load_InvalidNodeType: Invalid node type \" string\" in line 3 in file \"FILE\"", invalidType},
        {"root {\n type=String\n}",
         "Load_InvalidNodeType: Invalid node type \"String\" in line 3 in file \"FILE\"", invalidType},
        {"root {\n a {\n}\n a {\n}\n}",
         "AddChild_NameAlreadyInUse: Cannot add child node \"a\" to \"root\" because another child with that "
         "name already exists",
         "@conf-node.add-child.name-already-in-use{Cannot add child node \"a\" to \"root\" because another "
         "child with that name already exists};"},
        // A top node named otherwise is not merged into the empty cache.
        {"other {\n}", "Load_FailedToSendToBase: Failed to send configuration data to configuration base",
         "@conf-file.load.failed-to-send-to-base{Failed to send configuration data to configuration base};"},
    };
    for (const Case& c : cases) {
        lastTemplate.clear();
        EXPECT_EQ(load(c.bytes), c.result) << c.bytes;
        EXPECT_EQ(lastTemplate, c.messageTemplate) << c.bytes;
    }
}

// Words that the format does not know (a comment, a stray word) end nowhere on their line:
// they join the next line's name or are dropped at a "}". The file loads as before, and
// each such line is told with the file and the line.
TEST_F(ConfFileTest, LinesPassedOverAreTold) {
    const std::string told = "configuration file \"FILE\", line ";
    const std::string notKnown = "is neither a setting nor a node (the format has no comments)";
    struct Case {
        std::string bytes, result;
        std::vector<std::string> passedOver;
    };
    const Case cases[] = {
        // A comment above a node: the node's name takes it in, and its settings are lost.
        {"root {\n  # the log\n  log {\n    level {\n      type=string\n      value=info\n    }\n  }\n}\n",
         "root type=0\n  #theloglog type=0\n    level type=5 value=\"info\"\n",
         {told + "2 is passed over: \"# the log\" " + notKnown +
          "; it joins the name \"log\" on line 3 into \"#theloglog\", which is not applied"}},
        // Two lines above an attribute, the second a stray word.
        {"root {\n a {\n  # set below\n  stray\n  type=string\n }\n}\n",
         "root type=0\n  a type=0 @#setbelowstraytype=\"string\"\n",
         {told + "3 is passed over: \"# set below\" " + notKnown +
              "; it joins the name \"type\" on line 5 into \"#setbelowstraytype\", which is not applied",
          told + "4 is passed over: \"stray\" " + notKnown +
              "; it joins the name \"type\" on line 5 into \"#setbelowstraytype\", which is not applied"}},
        // A word before a "}" is dropped.
        {"root {\n a {\n }\n last words\n}\n",
         "root type=0\n  a type=0\n",
         {told + "4 is passed over: \"last words\" " + notKnown}},
        // Above the top node.
        {"# settings\nroot {\n}\n",
         "",
         {told + "1 is passed over: \"# settings\" " + notKnown +
          "; it joins the name \"root\" on line 2 into \"#settingsroot\", which is not applied"}},
        // Names that the format takes over several lines, or with blanks, tell nothing.
        {"ro ot\n{ my node\n {\n}\n a.b\n{}\n l {\n  type=list\n  x\n  y }\n}",
         "root type=0\n  mynode type=0\n  a.b type=0\n  l type=12 sep=\"\\n\" list=[\"x\"]\n",
         {}},
    };
    for (const Case& c : cases) {
        const std::string path = temp / "app.zconf";
        ZarvelTest::writeFile(path, c.bytes);
        ConfBase base;
        ConfFile file;
        try {
            file.load(path, false);
            if (!c.result.empty()) {
                EXPECT_EQ(ZarvelTest::dumpTree(*base.getCache()), c.result) << c.bytes;
            }
        } catch (const ConfFile::Load_FailedToSendToBase&) {
            // A top node that is no longer "root" is not merged.
            EXPECT_EQ(c.bytes.substr(0, 10), "# settings");
        }
        std::vector<std::string> passedOver = file.getPassedOver();
        for (std::string& text : passedOver)
            for (std::size_t at; (at = text.find(path)) != std::string::npos;)
                text.replace(at, path.size(), "FILE");
        EXPECT_EQ(passedOver, c.passedOver) << c.bytes;
    }
}

TEST_F(ConfFileTest, ErrorInsideChildArrivesAsPlainExceptionWithItsClassName) {
    std::string path = temp / "nested.zconf";
    ZarvelTest::writeFile(path, "root {\n a {\n b {\n type=nope\n }\n }\n}\n");
    ConfFile file;
    try {
        file.loadFileIntoMemory(path);
        FAIL();
    } catch (const ConfFile::Load_InvalidNodeType&) {
        FAIL() << "a child's error is passed on as plain Exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getClassName(), "Load_InvalidNodeType");
        EXPECT_EQ(error.getSourceList().size(), 3u); // raise site and one per child level
        EXPECT_EQ(error.getTemplate(),
                  "@conf-file.load.invalid-node-type{Invalid node type \"%\" in line % in file "
                  "\"%\"};");
    }
    // What was read so far stays held and nothing was sent.
    ASSERT_FALSE(file.getTree().isNull());
    EXPECT_EQ(ZarvelTest::dumpTree(*file.getTree()), "root type=0\n");
}

TEST_F(ConfFileTest, MissingUnreadableAndUnsentFiles) {
    EXPECT_EQ(loadPath(temp / "none.zconf"), "Load_FileNotFound: Configuration file \"FILE\" was not found");
    EXPECT_EQ(lastTemplate, "@conf-file.load.file-not-found{Configuration file \"%\" was not found};");
    EXPECT_EQ(loadPath(temp.path()), "Load_FileError: Failed to load file \"FILE\"");
    EXPECT_EQ(lastTemplate, "@conf-file.load.file-error{Failed to load file \"%\"};");

    // Without a base nothing handles the data: the tree stays held.
    std::string path = temp / "app.zconf";
    ZarvelTest::writeFile(path, sample);
    ConfFile file;
    EXPECT_THROW(file.load(path, false), ConfFile::Load_FailedToSendToBase);
    ASSERT_FALSE(file.getTree().isNull());
    EXPECT_EQ(ZarvelTest::dumpTree(*file.getTree()), sampleDump);
}

TEST_F(ConfFileTest, GzipFileWithCrlfLinesLoads) {
    std::string crlf;
    for (const char* c = sample; *c; ++c)
        crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    ZarvelTest::writeFile(temp / "app.zconf", crlf);
    auto gzip = ZarvelTest::runProcess({"/bin/gzip", "-S", ".gz", temp / "app.zconf"});
    ASSERT_EQ(gzip.exitCode, 0) << gzip.err;
    EXPECT_EQ(loadPath(temp / "app.zconf.gz"), sampleDump);
}

TEST_F(ConfFileTest, SecondLoadMergesAndReplaceClearsOld) {
    ConfBase base;
    ConfFile file;
    ZarvelTest::writeFile(temp / "one", "root {\n a {\ntype=list\nx\ny\n}\n b {\ntype=int\nvalue=1\n}\n}");
    ZarvelTest::writeFile(temp / "two",
                          "root {\n a {\ntype=list\nz\n}\n b {\ntype=string\nvalue=s\n}\n c{}\n}");
    file.load(temp / "one", false);
    file.load(temp / "two", false);
    // Existing list elements stay; values and types are replaced; new nodes are added.
    EXPECT_EQ(ZarvelTest::dumpTree(*base.getCache()), "root type=0\n"
                                                      "  a type=12 sep=\"\\n\" list=[\"x\",\"y\"]\n"
                                                      "  b type=5 value=\"s\"\n"
                                                      "  c type=0\n");
    file.load(temp / "two", true);
    EXPECT_EQ(ZarvelTest::dumpTree(*base.getCache()), "root type=0\n"
                                                      "  a type=12 sep=\"\\n\" list=[\"z\"]\n"
                                                      "  b type=5 value=\"s\"\n"
                                                      "  c type=0\n");
}

} // namespace
