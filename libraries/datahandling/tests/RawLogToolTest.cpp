// zarvel-rawlog end to end: the built program wraps a dump as a raw data log in a
// directory of its own, with its own local-settings store and zone.

#include "CryptoTestSupport.h"
#include "DataLogTestSettings.h"
#include "DataLogTestSupport.h"
#include "FileContents.h"
#include "FileTools.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"
#include "WinRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace ZarvelCorelib;
using namespace ZarvelTest;

namespace {

class RawLogTool : public ::testing::Test {
protected:
    RawLogTool() : env_(isolatedEnvironment(root_.path())) {
        env_.unset.erase(std::remove(env_.unset.begin(), env_.unset.end(), "ZARVEL_SIGNATURE_KEYS"),
                         env_.unset.end());
        env_.set["ZARVEL_SIGNATURE_KEYS"] = defaultKeyFilePath();
    }

    void withoutKeyFileVariable() {
        env_.set.erase("ZARVEL_SIGNATURE_KEYS");
        env_.unset.push_back("ZARVEL_SIGNATURE_KEYS");
    }

    ProcessResult run(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), programPath("zarvel-rawlog"));
        return runProcess(arguments, env_, root_.path(), input, 60);
    }

    std::vector<std::string> standardArguments() const {
        return {"--savedir", out(), "--application", "Wexlo", "--module", "status", "--datatype", "wibukey"};
    }

    std::string out() const { return root_ / "out"; }

    // The lines that a reader gets from the raw data log; checks the signature on the way.
    static std::vector<std::string> linesRead(const std::string& path, DataLog& reader) {
        EXPECT_TRUE(reader.openFileForReading(path));
        EXPECT_FALSE(reader.isSignatureInvalid());
        std::vector<std::string> lines;
        try {
            while (reader.read())
                lines.push_back(reader.getLine());
        } catch (const DataLog::Read_EndOfData&) {
        }
        return lines;
    }

    TempDirectory root_;
    Environment env_;
};

} // namespace

TEST_F(RawLogTool, WrapsStandardInput) {
    std::vector<std::string> arguments = standardArguments();
    arguments.insert(arguments.end(), {"--meta", "host=PC-7", "--meta", "time=3918240000000"});
    ProcessResult result = run(arguments, "# WibuKey\r\nbox=1; serial=2; \n\nlast line");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string path = out() + "/Zarvel-Wexlo.status.wibukey-3918240000000-00.data";
    EXPECT_EQ(result.out, path + "\n");
    EXPECT_EQ(listDirectory(out()),
              std::vector<std::string>{"Zarvel-Wexlo.status.wibukey-3918240000000-00.data"});
    DataLog reader;
    EXPECT_EQ(linesRead(path, reader),
              (std::vector<std::string>{"# WibuKey\r", "box=1; serial=2; ", "", "last line", "", "", ""}));
    EXPECT_EQ(reader.getLogType(), DataLog::LogTypeRaw);
    EXPECT_EQ(reader.getSourceMeta("host"), "PC-7");
    EXPECT_EQ(reader.getSourceMeta("application"), "Wexlo");
    EXPECT_EQ(reader.getSourceMeta("tz"), "+00:00");
    EXPECT_EQ(reader.getSourceMeta("collection-interval"), "0");
}

TEST_F(RawLogTool, WrapsAFileAndAnEmptyDump) {
    writeFile(root_ / "dump.txt", "one\ntwo\n");
    std::vector<std::string> arguments = standardArguments();
    arguments.insert(arguments.end(), {"--input", root_ / "dump.txt", "--lead", "Raw", "--meta", "time=5"});
    ProcessResult result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    DataLog reader;
    EXPECT_EQ(linesRead(out() + "/Raw-Wexlo.status.wibukey-5-00.data", reader),
              (std::vector<std::string>{"one", "two", "", "", ""}));

    result = run(standardArguments(), "");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    DataLog empty;
    EXPECT_EQ(linesRead(result.out.substr(0, result.out.size() - 1), empty),
              (std::vector<std::string>{"", "", ""}));
}

TEST_F(RawLogTool, KeyFileFromTheLocalSetting) {
    withoutKeyFileVariable();
    {
        // Write the setting into the program's store, the way an administrator would.
        const char* previous = std::getenv("ZARVEL_REGISTRY_ROOT");
        const std::string kept = previous ? previous : "";
        setenv("ZARVEL_REGISTRY_ROOT", env_.set["ZARVEL_REGISTRY_ROOT"].c_str(), 1);
        WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "SignatureKeyFile",
                               defaultKeyFilePath());
        setenv("ZARVEL_REGISTRY_ROOT", kept.c_str(), 1);
    }
    ProcessResult result = run(standardArguments(), "line\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    DataLog reader;
    EXPECT_EQ(linesRead(result.out.substr(0, result.out.size() - 1), reader),
              (std::vector<std::string>{"line", "", "", ""}));
}

TEST_F(RawLogTool, WithoutKeyFileNothingIsWritten) {
    withoutKeyFileVariable();
    ProcessResult result = run(standardArguments(), "line\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("No signature key file is set"), std::string::npos) << result.err;
    EXPECT_TRUE(listDirectory(out()).empty());
}

TEST_F(RawLogTool, BadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--savedir", out()},
        {"--savedir", out(), "--application", "A", "--module", "m", "--datatype", "d", "--colour", "red"},
        {"--savedir", out(), "--application", "A", "--module", "m", "--datatype", "d", "--meta", "novalue"},
        {"--savedir", out(), "--application", "A", "--module", "m", "--datatype", "d", "--period", "1h"},
        {"--savedir", out(), "--application", "A", "--module", "m", "--datatype", "d", "--input",
         root_ / "none"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        ProcessResult result = run(arguments, "x\n");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("zarvel-rawlog: "), std::string::npos);
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_FALSE(FileTools::fileExists(out()));
}

// A write that fails (beyond the file-size limit, whose signal the tool ignores) leaves no
// file behind, neither finished nor under its working name, which a later run would take
// for a leftover and publish; the error is one line.
TEST_F(RawLogTool, FailedWriteLeavesNoFile) {
    std::string dump;
    for (int n = 0; n < 400; ++n)
        dump += "box=" + std::to_string(n) + "; serial=12-3456789; \n";
    // Files of at most 1024 bytes.
    env_.fileSizeLimit = 1024;
    ProcessResult result = run(standardArguments(), dump);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.signal, 0);
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(result.err.find("zarvel-rawlog: "), 0u) << result.err;
    EXPECT_NE(result.err.find("Failed to write to file"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(": File too large\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_TRUE(listDirectory(out()).empty());
}

// Each file step of the tool made to fail as on a full disk: the run says so in one line
// with the reason, and leaves no file; the first step past its last one finishes the log.
TEST_F(RawLogTool, EachFailedStepLeavesNoFile) {
    long long step = 1;
    for (;; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + " failed");
        env_.set["ZARVEL_TEST_FAIL_AT_STEP"] = std::to_string(step);
        std::filesystem::remove_all(out());
        ProcessResult result = run(standardArguments(), "one\ntwo\n");
        if (result.exitCode == 0)
            break;
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err.find("zarvel-rawlog: "), 0u) << result.err;
        EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        if (std::filesystem::exists(out())) {
            EXPECT_TRUE(listDirectory(out()).empty());
        }
        ASSERT_LT(step, 100) << "the run never got through";
    }
    // The directory, the file, its lines, the signature and the final name at least.
    EXPECT_GT(step, 4);
    EXPECT_EQ(listDirectory(out()).size(), 1u);
}
