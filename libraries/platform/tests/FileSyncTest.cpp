// The syncs answer whether the data reached the disk; what cannot be opened is a failure.

#include "FileSync.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

TEST(FileSync, FilesAndDirectories) {
    char directory[] = "/tmp/zarvel-sync-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/file";
    std::FILE* stream = std::fopen(file.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("data\n", stream);
    std::fclose(stream);

    EXPECT_TRUE(ZarvelPlatform::syncFile(file));
    EXPECT_TRUE(ZarvelPlatform::syncDirectory(directory));
    EXPECT_FALSE(ZarvelPlatform::syncDirectory(file)) << "not a directory";
    EXPECT_FALSE(ZarvelPlatform::syncFile(std::string(directory) + "/missing"));

    unlink(file.c_str());
    rmdir(directory);
}

} // namespace
