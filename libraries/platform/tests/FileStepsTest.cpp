// The failure and crash hook: step N of the file steps fails with the error asked for, or
// ends the process before it is taken; the steps before it are taken as usual.

#include "FileSteps.h"
#include "FileError.h"
#include "FileSync.h"
#include "FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ZarvelPlatform;

class FileSteps : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zarvel-steps-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        unsetenv("ZARVEL_TEST_FAIL_AT_STEP");
        unsetenv("ZARVEL_TEST_KILL_AT_STEP");
        restartFileSteps();
        std::system(("rm -rf " + directory_).c_str());
    }
    void setHook(const char* name, const char* value) {
        setenv(name, value, 1);
        restartFileSteps();
    }
    std::string path(const char* name) const { return directory_ + "/" + name; }

    // Six steps: open for writing, a write, a sync, a rename, a truncation, a removal.
    // The number of the step that failed, or 0 when all were taken.
    int runSixSteps() {
        const FileHandle file = openForWriting(path("a"), WriteMode::CreateNew);
        if (file == invalidFile)
            return 1;
        const bool written = writeFile(file, "data", 4) == 4;
        const bool synced = written && syncOpenFile(file);
        closeFile(file);
        if (!written)
            return 2;
        if (!synced)
            return 3;
        if (renamePath(path("a"), path("b"), false) != RenameResult::Done)
            return 4;
        if (!truncatePath(path("b"), 2))
            return 5;
        if (!removeFile(path("b")))
            return 6;
        return 0;
    }

    std::string directory_;
};

TEST_F(FileSteps, InertWhenUnset) {
    restartFileSteps();
    EXPECT_EQ(runSixSteps(), 0);
}

TEST_F(FileSteps, EachStepFailsWithTheErrorAsked) {
    const struct {
        const char* value;
        int error;
    } cases[] = {{"", ENOSPC}, {":EIO", EIO}, {":5", EIO}, {":EROFS", EROFS}};
    for (const auto& given : cases) {
        for (int step = 1; step <= 6; ++step) {
            const std::string value = std::to_string(step) + given.value;
            setHook("ZARVEL_TEST_FAIL_AT_STEP", value.c_str());
            errno = 0;
            EXPECT_EQ(runSixSteps(), step) << value;
            EXPECT_EQ(errno, given.error) << value;
            EXPECT_EQ(lastFileError(), given.error) << value;
            EXPECT_FALSE(lastFileErrorText().empty());
            // Only that one step fails: the run goes through again afterwards.
            ::unlink(path("a").c_str());
            ::unlink(path("b").c_str());
            EXPECT_EQ(runSixSteps(), 0) << value;
        }
    }
}

TEST_F(FileSteps, FailureTextIsTheSystemsReason) {
    setHook("ZARVEL_TEST_FAIL_AT_STEP", "1");
    EXPECT_FALSE(syncDirectory(directory_));
    EXPECT_EQ(lastFileErrorText(), "No space left on device");
}

TEST_F(FileSteps, MalformedValuesLeaveTheHookOff) {
    for (const char* value : {"x", "0", "-3", "2:", "2:NOSUCH", "2x"}) {
        setHook("ZARVEL_TEST_FAIL_AT_STEP", value);
        ::unlink(path("a").c_str());
        EXPECT_EQ(runSixSteps(), 0) << value;
    }
}

TEST_F(FileSteps, KillEndsTheProcessBeforeTheStep) {
    for (int step = 1; step <= 6; ++step) {
        ::unlink(path("a").c_str());
        ::unlink(path("b").c_str());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setHook("ZARVEL_TEST_KILL_AT_STEP", std::to_string(step).c_str());
            runSixSteps();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << step;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        // What the steps before it did is there; the step itself was not taken.
        const FileKind a = pathKind(path("a"));
        const FileKind b = pathKind(path("b"));
        EXPECT_EQ(a == FileKind::Regular, step >= 2 && step <= 4) << step;
        EXPECT_EQ(b == FileKind::Regular, step >= 5) << step;
        FileStatus left;
        if (step == 5 && pathStatus(path("b"), left)) {
            EXPECT_EQ(left.size, 4u) << "not truncated";
        }
    }
}

} // namespace
