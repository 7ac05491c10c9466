// The run journal of the poll parsers: a journal left by a run that died is undone unless
// it committed, and completed when it did; the CSV writer under a journal; journals that
// were cut off or are no journal.

#include "OutputJournal.h"
#include "CSVWriter.h"
#include "DateTimeDetails.h"
#include "FileContents.h"
#include "FileTools.h"
#include "OutputTestSupport.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

using Zarvel::OutputJournal;
using ZarvelTest::listDirectory;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

// A source file as a run converts it: with its identity as it is now.
Zarvel::ConvertedSource converted(const std::string& path) {
    std::string directory, name;
    Zarvel::splitSourcePath(path, directory, name);
    return {path, Zarvel::sourceFileIdentity(ZarvelPlatform::DirectoryAnchor(directory), name)};
}

// A run's output in a directory: an appended CSV file, a new one, a held data log and a
// new status file under its temporary name; the journal object goes as a dying run's
// would, without undoing anything.
struct DeadRun {
    explicit DeadRun(const std::string& directory, bool commit) {
        writeFile(directory + "/old.csv", "h\nrow 1\n");
        writeFile(directory + "/x.status", "old status\n");
        writeFile(directory + "/src-a", "a");
        writeFile(directory + "/src-b", "b");
        OutputJournal journal(directory, "prog");
        journal.noteCsvFile(directory + "/old.csv");
        writeFile(directory + "/old.csv", "h\nrow 1\nrow 2\nrow");
        journal.noteCsvFile(directory + "/new\tname\n.csv");
        writeFile(directory + "/new\tname\n.csv", "h\nrow\n");
        journal.noteDataLogs(directory + "/", "Zarvel", "Prog");
        writeFile(directory + "/Zarvel-Prog.m.d-5-00.pending", "signed data log");
        journal.noteStatusTemporary(directory + "/x.status");
        writeFile(directory + "/x.status.tmp", "new status\n");
        journal.setStatusStep(directory + "/x.status", OutputJournal::StatusReplaced);
        if (commit)
            journal.commit(directory + "/",
                           {converted(directory + "/src-a"), converted(directory + "/src-b")},
                           Zarvel::SourceFileHandling::Delete);
    }
};

TEST(OutputJournal, UndoesARunThatDidNotCommit) {
    TempDirectory dir;
    DeadRun run(dir.path(), false);
    OutputJournal journal(dir.path(), "prog");
    ASSERT_TRUE(journal.load(dir.path() + "/"));
    EXPECT_FALSE(journal.isCommitted());
    journal.rollBack();
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"old.csv", "src-a", "src-b", "x.status"}));
    EXPECT_EQ(readFile(dir / "old.csv"), "h\nrow 1\n");
    EXPECT_EQ(readFile(dir / "x.status"), "old status\n");
    EXPECT_FALSE(OutputJournal(dir.path(), "prog").load(dir.path() + "/"));
}

TEST(OutputJournal, CompletesARunThatCommittedOnce) {
    TempDirectory dir;
    DeadRun run(dir.path(), true);
    // The first source file is replaced by another file of the same name meanwhile: it is
    // not the file that was converted, and it is not handled.
    writeFile(dir / "src-a", "another file");
    for (int completion = 0; completion < 2; ++completion) {
        SCOPED_TRACE(completion);
        OutputJournal journal(dir.path(), "prog");
        ASSERT_TRUE(journal.load(dir.path() + "/"));
        EXPECT_TRUE(journal.isCommitted());
        journal.publish();
        EXPECT_EQ(journal.sourceHandling(), Zarvel::SourceFileHandling::Delete);
        const std::vector<std::string> sources = journal.sourcesToHandle();
        EXPECT_EQ(sources,
                  completion == 0 ? std::vector<std::string>{dir / "src-b"} : std::vector<std::string>{});
        for (const std::string& source : sources)
            ZarvelCorelib::FileTools::deleteFile(source, false);
        // The first completion dies before the journal is gone: the second repeats it.
        if (completion == 1)
            journal.finish();
    }
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"Zarvel-Prog.m.d-5-00.data", "new\tname\n.csv", "old.csv", "src-a",
                                        "x.status"}));
    EXPECT_EQ(readFile(dir / "old.csv"), "h\nrow 1\nrow 2\nrow");
    EXPECT_EQ(readFile(dir / "x.status"), "new status\n");
}

TEST(OutputJournal, ALineCutOffDoesNotCount) {
    TempDirectory dir;
    writeFile(dir / "a.csv", "h\nrow 1\nrow 2\n");
    writeFile(dir / "prog.journal", "zarvel-output-journal\t1\ncsv\t" + (dir / "a.csv") + "\t8\ncommit");
    OutputJournal journal(dir.path(), "prog");
    ASSERT_TRUE(journal.load(dir.path() + "/"));
    EXPECT_FALSE(journal.isCommitted());
    journal.rollBack();
    EXPECT_EQ(readFile(dir / "a.csv"), "h\nrow 1\n");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"a.csv"});
}

TEST(OutputJournal, WhatIsNoJournalIsLeftAlone) {
    const std::vector<std::string> texts = {
        "something else\n",
        "zarvel-output-journal\t2\n",
        "zarvel-output-journal\t1\ncsv\tx.csv\tmany\n",
        "zarvel-output-journal\t1\nhandling\tshred\ncommit\n",
        "zarvel-output-journal\t1\ncommit\ncsv\tx.csv\t1\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TempDirectory dir;
        writeFile(dir / "prog.journal", text);
        OutputJournal journal(dir.path(), "prog");
        EXPECT_THROW(journal.load(dir.path() + "/"), OutputJournal::Journal_Unreadable);
        EXPECT_EQ(readFile(dir / "prog.journal"), text);
    }
}

// A run that wrote nothing into a target directory that does not exist leaves no journal
// there; its source files are still handed over.
TEST(OutputJournal, RunWithoutOutputInAMissingDirectory) {
    TempDirectory dir;
    writeFile(dir / "src", "s");
    OutputJournal journal(dir / "missing", "prog");
    journal.commit(dir.path() + "/", {converted(dir / "src")}, Zarvel::SourceFileHandling::Rename);
    EXPECT_TRUE(journal.isCommitted());
    EXPECT_EQ(journal.sourcesToHandle(), std::vector<std::string>{dir / "src"});
    journal.finish();
    EXPECT_FALSE(ZarvelCorelib::FileTools::fileExists(dir / "missing"));
}

// Under a journal the CSV writer notes each CSV file before it writes it, and leaves the
// status file as it is until the journal is completed.
TEST(OutputJournal, CsvWriterChangesTheStatusFileOnlyOnCompletion) {
    TempDirectory dir;
    writeFile(dir / "w.status", "old\n");
    writeFile(dir / "Dev-1-2024.csv", "h\nold row\n");
    OutputJournal journal(dir.path(), "prog");
    {
        Zarvel::CSVWriter writer("Test", ZarvelTest::parsedCommandLine({"--trgdir", dir.path()}));
        writer.getTargetDir("test");
        writer.setJournal(&journal);
        EXPECT_EQ(writer.readStatusFile("w.status"), "old");
        ASSERT_TRUE(
            writer.setCSVFileName("Dev", ZarvelCorelib::DateTimeDetails(2024, 1, 15, 12, 0, 0, 0, false)));
        writer.createCSV("h");
        std::list<std::string> lines{"new row"};
        writer.writeLines(lines);
        writer.closeCSV();
        writer.createStatusFile("new");
    }
    EXPECT_EQ(readFile(dir / "w.status"), "old\n");
    journal.commit(dir.path() + "/", {}, Zarvel::SourceFileHandling::Leave);
    journal.publish();
    journal.finish();
    EXPECT_EQ(readFile(dir / "w.status"), "new\n");
    EXPECT_EQ(readFile(dir / "Dev-1-2024.csv"), "h\nold row\nnew row\n");
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"Dev-1-2024.csv", "w.status"}));
}

} // namespace
