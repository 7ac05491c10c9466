#include "DataCommons.h"
#include "DataLog.h"
#include "DateTime.h"
#include "FileContents.h"
#include "FileTools.h"
#include "IDataConverter.h"
#include "LogFilesLoader.h"
#include "OutputTestSupport.h"
#include "RegistryFixture.h"
#include "TempDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Zarvel::IDataConverter;
using Zarvel::LogFilesLoader;
using Zarvel::Node;
using ZarvelTest::parsedCommandLine;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

std::vector<std::string> listed(const std::vector<std::string>& arguments, bool* found = nullptr) {
    LogFilesLoader loader(parsedCommandLine(arguments));
    const bool result = loader.loadSourceFiles();
    if (found)
        *found = result;
    return loader.getSourceFiles();
}

TEST(LogFilesLoader, ListsRegularFilesInByteOrderJoinedAsTheyStand) {
    TempDirectory dir;
    for (const char* name : {"b.raw", "a.raw", "B.raw", "c.raw.parsed", "%HOME%.raw", "..x.raw"})
        writeFile(dir / name, "x");
    ASSERT_EQ(0, mkdir((dir / "sub.raw").c_str(), 0700));
    ASSERT_EQ(0, symlink((dir / "a.raw").c_str(), (dir / "link.raw").c_str()));
    const std::string prefix = dir.path() + "/";
    bool found = false;
    const std::vector<std::string> all{prefix + "%HOME%.raw", prefix + "..x.raw", prefix + "B.raw",
                                       prefix + "a.raw",      prefix + "b.raw",   prefix + "c.raw.parsed"};
    EXPECT_EQ(all, listed({"--srcdir", dir.path()}, &found));
    EXPECT_TRUE(found);
    // A trailing separator on the directory gives the same paths.
    EXPECT_EQ(all, listed({"--srcdir", dir.path() + "/"}));
    const std::vector<std::string> raw{prefix + "B.raw", prefix + "a.raw", prefix + "b.raw"};
    EXPECT_EQ(raw, listed({"--srcdir", dir.path(), "--srcpattern", "?.raw"}));
}

// The working directory named as a source directory (".", "sub/..") is a source
// directory, "./", never the empty prefix that stands for none.
TEST(LogFilesLoader, TheWorkingDirectoryIsASourceDirectory) {
    TempDirectory dir;
    ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0700));
    writeFile(dir / "a.raw", "x");
    const ZarvelTest::ScopedWorkingDirectory in(dir.path());
    for (const std::string spelling : {".", "./", "sub/.."}) {
        SCOPED_TRACE(spelling);
        std::string prefix;
        EXPECT_TRUE(LogFilesLoader::sourceDirectory(parsedCommandLine({"--srcdir", spelling}), prefix));
        EXPECT_EQ(prefix, "./");
        EXPECT_EQ(listed({"--srcdir", spelling}), std::vector<std::string>{"./a.raw"});
    }
}

TEST(LogFilesLoader, NothingToListAnswersFalse) {
    TempDirectory dir;
    bool found = true;
    EXPECT_TRUE(listed({}, &found).empty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(listed({"--srcdir", dir / "missing"}, &found).empty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(listed({"--srcdir", dir.path()}, &found).empty());
    EXPECT_FALSE(found);
    writeFile(dir / "a.txt", "x");
    EXPECT_TRUE(listed({"--srcdir", dir.path(), "--srcpattern", "*.raw"}, &found).empty());
    EXPECT_FALSE(found);
}

// A converter that builds a file node with a "meta" child from given source meta.
class MetaConverter : public IDataConverter {
public:
    void parse() override {
        setupRootNode("ROOT");
        setupFileNode().lastChild(sourcePath_).addChild("meta");
        setMetaAttributes(commons);
    }
    ZarvelCorelib::DataCommons commons;
};

class Converter : public RegistryFixture {};

TEST_F(Converter, BuildsOneRootWithAFileNodePerSource) {
    TempDirectory dir;
    writeFile(dir / "one.raw", "1");
    writeFile(dir / "two.raw", "2");
    {
        MetaConverter converter;
        converter.commons.setSourceMeta("host", "h1");
        converter.commons.setSourceMeta("os", "linux");
        converter.commons.setSourceMeta("time", "1000");
        converter.commons.setSourceMeta("domain", "d");
        converter.commons.setSourceMeta("collection-interval", "300000");
        converter.commons.setSourceMeta("tz", "+01:00");
        for (const char* name : {"one.raw", "two.raw"}) {
            converter.setSourcePath(dir / name);
            converter.parse();
        }
        // The root handle stands on the last file node after the meta attributes.
        Node root = converter.getRootNode();
        EXPECT_EQ(dir / "two.raw", root.getName());
        EXPECT_EQ("ROOT", root.root().getName());
        const std::vector<Node> files = root.children("");
        ASSERT_EQ(2u, files.size());
        EXPECT_EQ(dir / "one.raw", files[0].getName());
        EXPECT_NE("0", files[1].getAttribute("created"));
        EXPECT_NE("0", files[1].getAttribute("last-modified"));
        EXPECT_NE("", files[1].getAttribute("last-modified"));
        Node meta = files[1];
        meta.firstChild("meta");
        EXPECT_EQ("h1", meta.getAttribute("host"));
        EXPECT_EQ("linux", meta.getAttribute("os"));
        EXPECT_EQ(converter.commons.getTimeZone().toString(), meta.getAttribute("tz"));
        EXPECT_EQ("1000", meta.getAttribute("time"));
        EXPECT_EQ("d", meta.getAttribute("domain"));
        EXPECT_EQ("300000", meta.getAttribute("collection-interval"));
    }
    // The converter freed every tree: a new one starts from an empty registry.
    EXPECT_EQ("NEW", Node::createRoot("NEW").addChild("x").firstChild("x").root().getName());
}

TEST_F(Converter, FileNodeNeedsTheFileFirstAndThenTheRoot) {
    TempDirectory dir;
    MetaConverter converter;
    converter.setSourcePath(dir / "gone.raw");
    try {
        converter.setupFileNode();
        FAIL() << "nothing thrown";
    } catch (const IDataConverter::DataConverter_FileNotExists& error) {
        EXPECT_EQ(" Cannot parse. File \"" + (dir / "gone.raw") + "\" does not exists!",
                  error.getMessage(false));
    }
    writeFile(dir / "here.raw", "x");
    converter.setSourcePath(dir / "here.raw");
    EXPECT_THROW(converter.setupFileNode(), IDataConverter::RootNode_NotSetup);
    // Without a "meta" child the node error passes.
    converter.setupRootNode("ROOT");
    converter.setupFileNode();
    EXPECT_THROW(converter.setMetaAttributes(converter.commons), Node::Node_NoChild);
}

// A converter that opens its source as a raw data log before it builds the file node.
class OpeningConverter : public IDataConverter {
public:
    void parse() override {
        ZarvelCorelib::DataLog reader;
        openSource(reader);
        setupRootNode("ROOT");
        setupFileNode();
        closeSource(reader, "@test.close{Cannot close \"%\"}", logger_);
    }
};

// A converter that reads its sources through the shared step, with one reader for all of
// them; its reading fails for the files named "fails".
class SteppingConverter : public IDataConverter {
public:
    void parse() override {
        convertSource(reader_, Zarvel::DumpKinds::WibuKey, [this] {
            setupRootNode("ROOT");
            setupFileNode();
            while (reader_.readNext())
                kinds_.note(reader_.getLine());
            if (sourcePath_.find("fails") != std::string::npos)
                ZARVEL_THROW(ZarvelCorelib::OutOfMemory, "@test.read{Reading failed};");
            return true;
        });
    }
    bool holdsFile() const { return reader_.hasFile(); }

private:
    ZarvelCorelib::DataLog reader_;
};

// A source whose reading fails is closed again: the same reader opens the next source, and
// the failure that leaves is the reading's own. A file of another kind is refused, also closed.
TEST_F(Converter, AFailedSourceIsReleased) {
    TempDirectory dir;
    const std::string wibuKey = "@META:\nlog.type=raw\n\n@DATA:\n# dll=Version 6.30\n# exitcode=0\n";
    writeFile(dir / "fails.raw", wibuKey);
    writeFile(dir / "vector.raw", "@META:\nlog.type=raw\n\n@DATA:\n# channels=2\n# exitcode=0\n");
    writeFile(dir / "good.raw", wibuKey);
    SteppingConverter converter;
    converter.setSourcePath(dir / "fails.raw");
    EXPECT_THROW(converter.parse(), ZarvelCorelib::OutOfMemory);
    EXPECT_FALSE(converter.holdsFile());
    converter.setSourcePath(dir / "vector.raw");
    EXPECT_THROW(converter.parse(), Zarvel::DumpKinds::Convert_OtherKind);
    EXPECT_FALSE(converter.holdsFile());
    converter.setSourcePath(dir / "good.raw");
    converter.parse();
    EXPECT_FALSE(converter.holdsFile());
    EXPECT_EQ(converter.getRootNode().root().children("").size(), 3u);
    // A text opens but is no data log.
    writeFile(dir / "readme", "plain text\n");
    converter.setSourcePath(dir / "readme");
    EXPECT_THROW(converter.parse(), IDataConverter::OpenSource_NotDataLog);
    EXPECT_FALSE(converter.holdsFile());
}

// The file times of a source opened by the converter are those its path gives: taken from
// the open where the path is the one looked up, else looked up by the path as before.
TEST_F(Converter, FileTimesOfAnOpenedSource) {
    TempDirectory dir;
    ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0700));
    setenv("ZARVEL_CONVERTER_TEST", "elsewhere", 1);
    const std::string names[] = {"plain.raw", "%ZARVEL_CONVERTER_TEST%.raw", "sub/./dots.raw",
                                 "sub//twice.raw"};
    for (const std::string& name : names)
        writeFile(dir / name, "@META:\nlog.type=raw\n\n@DATA:\nx\n");
    // 2024-02-29T12:34:56.789123456Z as the last write time of the plain file.
    const struct timespec times[2] = {{1709210096, 789123456}, {1709210096, 789123456}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (dir / "plain.raw").c_str(), times, 0));
    OpeningConverter converter;
    for (const std::string& name : names) {
        converter.setSourcePath(dir / name);
        converter.parse();
    }
    const std::vector<Node> files = converter.getRootNode().root().children("");
    ASSERT_EQ(std::size(names), files.size());
    for (std::size_t n = 0; n < files.size(); ++n) {
        SCOPED_TRACE(names[n]);
        const std::string path = dir / names[n];
        EXPECT_EQ(std::to_string(ZarvelCorelib::FileTools::getCreationTime(path)),
                  files[n].getAttribute("created"));
        EXPECT_EQ(std::to_string(ZarvelCorelib::FileTools::getLastWriteTime(path)),
                  files[n].getAttribute("last-modified"));
    }
    EXPECT_EQ(std::to_string(ZarvelCorelib::DateTime::unixEpoch + 1709210096789ULL),
              files[0].getAttribute("last-modified"));
    // The name with a variable reference is looked up where the reference leads: nothing there.
    EXPECT_EQ("0", files[1].getAttribute("last-modified"));
    unsetenv("ZARVEL_CONVERTER_TEST");
}

// host, time of a file node's meta; nullptr for a file node without meta.
struct CompareCase {
    const char* host;
    const char* time;
};

// The order is that of the keys host + time right-aligned in 16 '0's (longer kept whole),
// also for hosts that begin other hosts and times of more than 16 digits.
TEST_F(Converter, FileNodesSortByTheirKeys) {
    const std::vector<CompareCase> nodes{{"a", "1"}, {"ab", ""}, {"ab", "7"}, {"a", "12345678901234567"},
                                         {"a", "9"}, {"", "5"},  {"a0", "1"}, {"b", "0000000000000002"},
                                         {"b", "2"}, {"a", ""},  {"", ""},    {"a", "99999999999999999999"}};
    Node root = Node::createRoot("ROOT");
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string name = std::to_string(i);
        root.addChild(name);
        Node meta = Node(root).lastChild(name).addChild("meta").firstChild("meta");
        meta.setAttribute("host", nodes[i].host);
        if (*nodes[i].time)
            meta.setAttribute("time", nodes[i].time);
        const std::string host = nodes[i].host, time = nodes[i].time;
        std::string key(host.size() + std::max<std::size_t>(time.size(), 16), '0');
        keys.push_back(
            key.replace(0, host.size(), host).replace(key.size() - time.size(), time.size(), time));
    }
    const std::vector<Node> files = root.children("");
    for (std::size_t a = 0; a < files.size(); ++a)
        for (std::size_t b = 0; b < files.size(); ++b)
            EXPECT_EQ(IDataConverter::compareFileNodes(files[a], files[b]), keys[a] < keys[b])
                << a << " " << b;
    std::vector<Node> sorted = files;
    IDataConverter::sortFileNodes(sorted);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(keys[std::stoul(sorted[i - 1].getName())], keys[std::stoul(sorted[i].getName())]) << i;
}

TEST_F(Converter, FileNodesSortByHostThenNumericTime) {
    Node root = Node::createRoot("ROOT");
    const std::vector<CompareCase> nodes{
        {"b", "1"}, {"a", "1000"}, {"a", "999"}, {nullptr, nullptr}, {"a", ""}};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string name = std::to_string(i);
        root.addChild(name);
        if (nodes[i].host) {
            Node(root).lastChild(name).addChild("meta").firstChild("meta").setAttribute("host",
                                                                                        nodes[i].host);
            if (*nodes[i].time)
                Node(root).lastChild(name).firstChild("meta").setAttribute("time", nodes[i].time);
        }
    }
    const std::vector<Node> files = root.children("");
    auto less = [&](int a, int b) { return IDataConverter::compareFileNodes(files[a], files[b]); };
    EXPECT_TRUE(less(2, 1)) << "999 before 1000";
    EXPECT_FALSE(less(1, 2));
    EXPECT_TRUE(less(1, 0)) << "host a before host b";
    EXPECT_TRUE(less(4, 2)) << "no time before any time";
    EXPECT_FALSE(less(3, 0));
    EXPECT_FALSE(less(0, 3));
    EXPECT_FALSE(less(1, 1));
    EXPECT_EQ("3", files[3].getName()) << "the handles stay";
    std::vector<Node> sorted(files.begin(), files.end());
    sorted.erase(sorted.begin() + 3);
    std::stable_sort(sorted.begin(), sorted.end(), IDataConverter::compareFileNodes);
    std::string order;
    for (const Node& node : sorted)
        order += node.getName();
    EXPECT_EQ("4210", order);
    // Sorting on keys worked out once gives the comparator's order, the node without
    // "meta" included.
    std::vector<Node> byComparator(files.begin(), files.end());
    std::stable_sort(byComparator.begin(), byComparator.end(), IDataConverter::compareFileNodes);
    std::vector<Node> byKeys(files.begin(), files.end());
    IDataConverter::sortFileNodes(byKeys);
    ASSERT_EQ(byComparator.size(), byKeys.size());
    for (std::size_t i = 0; i < byKeys.size(); ++i)
        EXPECT_EQ(byComparator[i].getName(), byKeys[i].getName()) << i;
    // So in every order of the file nodes, with and without the one without "meta" (a list
    // in order already is kept as it is).
    const auto names = [](const std::vector<Node>& list) {
        std::string text;
        for (const Node& node : list)
            text += node.getName();
        return text;
    };
    for (bool withoutMeta : {true, false}) {
        std::vector<std::size_t> order{0, 1, 2, 4};
        if (withoutMeta)
            order.push_back(3);
        std::sort(order.begin(), order.end());
        do {
            std::vector<Node> given;
            for (std::size_t index : order)
                given.push_back(files[index]);
            std::vector<Node> expected = given;
            std::stable_sort(expected.begin(), expected.end(), IDataConverter::compareFileNodes);
            IDataConverter::sortFileNodes(given);
            EXPECT_EQ(names(expected), names(given));
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

} // namespace
