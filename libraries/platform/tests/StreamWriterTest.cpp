// The buffered writer against the C library's stream over the same kind of file: after
// every call the file holds as many bytes as the stream's file, for writes of every size
// around the block size, flushes and appending, and the contents are the same at the end.

#include "StreamWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The block size travels with the descriptor because the writer needs both in attach(), and the
// test scales its write sizes by it.
struct Opened {
    int descriptor;
    long blockSize;
};

Opened openFile(const std::string& path, int flags) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | flags, 0666);
    struct stat info {};
    fstat(descriptor, &info);
    return {descriptor, static_cast<long>(info.st_blksize)};
}

// A file that cannot be examined gives -1, which keeps it apart from an empty one at 0.
long long sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

std::string contentsOf(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // An int holds EOF apart from a byte of 0xFF. A file that did not open skips the loop and
    // reads as empty text.
    for (int ch; file != nullptr && (ch = std::fgetc(file)) != EOF;)
        text += static_cast<char>(ch);
    if (file != nullptr)
        std::fclose(file);
    return text;
}

TEST(StreamWriter, FlushesWhereTheStreamFlushes) {
    char directory[] = "/tmp/zarvel-writer-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string streamPath = std::string(directory) + "/stream";
    const std::string writerPath = std::string(directory) + "/writer";
    struct Case {
        const char* name;
        int flags;
        const char* mode;
        std::size_t largest; // the largest write, in blocks
        bool flushes;
    };
    const Case cases[] = {
        {"short lines", O_TRUNC, "wb", 0, false},
        {"writes of up to three blocks", O_TRUNC, "wb", 3, false},
        {"with flushes", O_TRUNC, "wb", 2, true},
        {"appending", O_APPEND, "ab", 2, true},
    };
    // The fixed seed repeats the same sizes and letters on each run, so a failure reported at
    // write n can be reproduced. The cases draw from one generator in turn, so adding a case
    // changes the data of those after it.
    std::mt19937 random(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Appending starts from 14 bytes in both files. Opening with "wb" also drops what the case
        // before left, which O_APPEND alone would keep.
        if (c.flags == O_APPEND)
            for (const std::string& path : {streamPath, writerPath}) {
                std::FILE* start = std::fopen(path.c_str(), "wb");
                std::fputs("already there\n", start);
                std::fclose(start);
            }
        const Opened forStream = openFile(streamPath, c.flags);
        // The stream takes over the descriptor, so the fclose below closes it too.
        std::FILE* stream = fdopen(forStream.descriptor, c.mode);
        ASSERT_NE(stream, nullptr);
        const Opened forWriter = openFile(writerPath, c.flags);
        ZarvelPlatform::StreamWriter writer;
        writer.attach(forWriter.descriptor, forWriter.blockSize);
        const std::size_t block = static_cast<std::size_t>(forStream.blockSize);
        for (int n = 0; n < 1500; ++n) {
            // With 4096-byte blocks and largest 3, sizes run from 0 to 12289, one byte past three
            // blocks. With largest 0 they run from 0 to 119, so many writes share a block.
            const std::size_t size = c.largest == 0 ? random() % 120 : random() % (c.largest * block + 2);
            std::string data(size, '\0');
            for (char& ch : data)
                ch = static_cast<char>('a' + random() % 26);
            ASSERT_EQ(fwrite_unlocked(data.data(), 1, size, stream), size);
            ASSERT_TRUE(writer.write(data.data(), size));
            if (c.flushes && random() % 50 == 0) {
                ASSERT_EQ(std::fflush(stream), 0);
                ASSERT_TRUE(writer.flush());
            }
            // The size on disk leaves out bytes still buffered, so a writer that flushes earlier
            // or later than the stream is caught at that very write.
            ASSERT_EQ(sizeOf(writerPath), sizeOf(streamPath)) << "after write " << n << " of " << size;
            // ftello counts buffered bytes as well, so tell() must run ahead of the file size by
            // the same amount.
            ASSERT_EQ(writer.tell(), static_cast<std::int64_t>(ftello(stream)));
        }
        EXPECT_FALSE(writer.hasError());
        ASSERT_EQ(std::fclose(stream), 0);
        ASSERT_TRUE(writer.close());
        EXPECT_FALSE(writer.isOpen());
        // Contents are compared only after both closes, since the last partial block may reach the
        // file just then.
        EXPECT_EQ(contentsOf(writerPath), contentsOf(streamPath));
        EXPECT_FALSE(writer.write("x", 1)) << "closed";
    }
    unlink(streamPath.c_str());
    unlink(writerPath.c_str());
    rmdir(directory);
}

} // namespace
