// The run journal of the poll parsers: a journal left by a run that died is undone unless
// it committed, and completed when it did; the CSV writer under a journal; journals that
// were cut off or are no journal.

#include "OutputJournal.h"
#include "CSVWriter.h"
#include "ChildProcess.h"
#include "DateTimeDetails.h"
#include "FileContents.h"
#include "FileTools.h"
#include "OutputTestSupport.h"
#include "PendingHandlings.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Zarvel::OutputJournal;
using ZarvelTest::listDirectory;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

// The CSV output of the program "prog" of these tests.
const Zarvel::CsvOutputNames names{"Dev", "x.status"};

// A source file as a run converts it: with its identity as it is now.
Zarvel::ConvertedSource converted(const std::string& path) {
    std::string directory, name;
    Zarvel::splitSourcePath(path, directory, name);
    return {path, Zarvel::sourceFileIdentity(ZarvelPlatform::DirectoryAnchor(directory), name)};
}

// The identity of a directory as a run records it.
std::string directoryIdentity(const std::string& path) {
    return Zarvel::directoryIdentity(ZarvelPlatform::DirectoryAnchor(path));
}

// Commits the journal as a run over the source directory that listed it as it is now.
void commitRun(OutputJournal& journal, const std::string& sourceDirectory,
               const std::vector<Zarvel::ConvertedSource>& sources, Zarvel::SourceFileHandling handling) {
    journal.commit(sourceDirectory, directoryIdentity(sourceDirectory), sources, handling);
}

// The paths of recorded sources.
std::vector<std::string> paths(const std::vector<OutputJournal::RecordedSource>& sources) {
    std::vector<std::string> found;
    for (const OutputJournal::RecordedSource& source : sources)
        found.push_back(source.path);
    return found;
}

// A run's output in a directory: an appended CSV file, a new one, a held data log and a
// new status file under its temporary name; the journal object goes as a dying run's
// would, without undoing anything.
struct DeadRun {
    explicit DeadRun(const std::string& directory, bool commit) {
        writeFile(directory + "/Dev-1-2024.csv", "h\nrow 1\n");
        writeFile(directory + "/x.status", "old status\n");
        writeFile(directory + "/src-a", "a");
        writeFile(directory + "/src-b", "b");
        OutputJournal journal(directory, "prog", names);
        journal.noteCsvFile(directory + "/Dev-1-2024.csv");
        writeFile(directory + "/Dev-1-2024.csv", "h\nrow 1\nrow 2\nrow");
        journal.noteCsvFile(directory + "/Dev-2-2024.csv");
        writeFile(directory + "/Dev-2-2024.csv", "h\nrow\n");
        // A held data log that no journal names (its run's journal was removed by hand).
        writeFile(directory + "/Zarvel-Prog.m.d-4-00.pending", "half-written");
        journal.noteHeldDataLogs({directory + "/Zarvel-Prog.m.d-5-00.pending"});
        writeFile(directory + "/Zarvel-Prog.m.d-5-00.pending", "signed data log");
        // Named, but the run died before it was created.
        journal.noteHeldDataLogs({directory + "/Zarvel-Prog.m.d-6-00.pending"});
        journal.noteStatusTemporary(directory + "/x.status");
        writeFile(directory + "/x.status.tmp", "new status\n");
        journal.setStatusStep(directory + "/x.status", OutputJournal::StatusReplaced);
        if (commit)
            commitRun(journal, directory + "/",
                      {converted(directory + "/src-a"), converted(directory + "/src-b")},
                      Zarvel::SourceFileHandling::Delete);
    }
};

TEST(OutputJournal, UndoesARunThatDidNotCommit) {
    TempDirectory dir;
    DeadRun run(dir.path(), false);
    OutputJournal journal(dir.path(), "prog", names);
    ASSERT_TRUE(journal.load(dir.path() + "/"));
    EXPECT_FALSE(journal.isCommitted());
    journal.rollBack();
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"Dev-1-2024.csv", "Zarvel-Prog.m.d-4-00.pending", "src-a", "src-b",
                                        "x.status"}));
    EXPECT_EQ(readFile(dir / "Dev-1-2024.csv"), "h\nrow 1\n");
    EXPECT_EQ(readFile(dir / "x.status"), "old status\n");
    EXPECT_FALSE(OutputJournal(dir.path(), "prog", names).load(dir.path() + "/"));
}

TEST(OutputJournal, CompletesARunThatCommittedOnce) {
    TempDirectory dir;
    DeadRun run(dir.path(), true);
    // The first source file is replaced by another file of the same name meanwhile: it is
    // not the file that was converted, and it is not handled.
    writeFile(dir / "src-a", "another file");
    for (int completion = 0; completion < 2; ++completion) {
        SCOPED_TRACE(completion);
        OutputJournal journal(dir.path(), "prog", names);
        ASSERT_TRUE(journal.load(dir.path() + "/"));
        EXPECT_TRUE(journal.isCommitted());
        journal.publish();
        EXPECT_EQ(journal.sourceHandling(), Zarvel::SourceFileHandling::Delete);
        const std::vector<std::string> sources = paths(journal.sourcesToHandle());
        EXPECT_EQ(sources,
                  completion == 0 ? std::vector<std::string>{dir / "src-b"} : std::vector<std::string>{});
        for (const std::string& source : sources)
            ZarvelCorelib::FileTools::deleteFile(source, false);
        // The first completion dies before the journal is gone: the second repeats it.
        if (completion == 1)
            journal.finish();
    }
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"Dev-1-2024.csv", "Dev-2-2024.csv", "Zarvel-Prog.m.d-4-00.pending",
                                        "Zarvel-Prog.m.d-5-00.data", "src-a", "x.status"}));
    EXPECT_EQ(readFile(dir / "Zarvel-Prog.m.d-4-00.pending"), "half-written");
    EXPECT_EQ(readFile(dir / "Dev-1-2024.csv"), "h\nrow 1\nrow 2\nrow");
    EXPECT_EQ(readFile(dir / "x.status"), "new status\n");
}

TEST(OutputJournal, ALineCutOffDoesNotCount) {
    TempDirectory dir;
    writeFile(dir / "Dev-3-2024.csv", "h\nrow 1\nrow 2\n");
    writeFile(dir / "prog.journal",
              "zarvel-output-journal\t1\ncsv\t" + (dir / "Dev-3-2024.csv") + "\t8\ncommit");
    OutputJournal journal(dir.path(), "prog", names);
    ASSERT_TRUE(journal.load(dir.path() + "/"));
    EXPECT_FALSE(journal.isCommitted());
    journal.rollBack();
    EXPECT_EQ(readFile(dir / "Dev-3-2024.csv"), "h\nrow 1\n");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"Dev-3-2024.csv"});
}

TEST(OutputJournal, WhatIsNoJournalIsLeftAlone) {
    const std::vector<std::string> texts = {
        "something else\n",
        "zarvel-output-journal\t4\n",
        "zarvel-output-journal\t2\ndatalogs\n",
        "zarvel-output-journal\t3\nhandling\tdelete\nsource\t/s/a\t1:2\ncommit\n",
        "zarvel-output-journal\t2\nhandling\tdelete\nsource\t/s/a\t1:2\t3:4\ncommit\n",
        "zarvel-output-journal\t1\ncsv\tDev-4-2024.csv\tmany\n",
        "zarvel-output-journal\t1\nhandling\tshred\ncommit\n",
        "zarvel-output-journal\t1\ncommit\ncsv\tDev-4-2024.csv\t1\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TempDirectory dir;
        writeFile(dir / "prog.journal", text);
        OutputJournal journal(dir.path(), "prog", names);
        EXPECT_THROW(journal.load(dir.path() + "/"), OutputJournal::Journal_Unreadable);
        EXPECT_EQ(readFile(dir / "prog.journal"), text);
    }
}

// A journal of the earlier version names the places of its data logs, not the files: it
// is still completed (every held data log of the place published) or undone.
TEST(OutputJournal, AJournalOfTheEarlierVersionIsStillHonoured) {
    for (const bool committed : {true, false}) {
        SCOPED_TRACE(committed);
        TempDirectory dir;
        writeFile(dir / "Dev-3-2024.csv", "h\nrow 1\nrow 2\n");
        writeFile(dir / "src-a", "a");
        writeFile(dir / "Zarvel-Prog.m.d-5-00.pending", "signed data log");
        writeFile(dir / "Zarvel-Other.m.d-5-00.pending", "another program's");
        std::string text = "zarvel-output-journal\t1\ncsv\t" + (dir / "Dev-3-2024.csv") + "\t8\ndatalogs\t" +
                           dir.path() + "/\tZarvel\tProg\n";
        if (committed)
            text += "handling\tdelete\nsource\t" + (dir / "src-a") + "\t1:2\ncommit\n";
        writeFile(dir / "prog.journal", text);
        OutputJournal journal(dir.path(), "prog", names);
        ASSERT_TRUE(journal.load(dir.path() + "/"));
        EXPECT_EQ(journal.isCommitted(), committed);
        if (committed) {
            journal.publish();
            journal.finish();
        } else {
            journal.rollBack();
        }
        EXPECT_EQ(readFile(dir / "Dev-3-2024.csv"), committed ? "h\nrow 1\nrow 2\n" : "h\nrow 1\n");
        std::vector<std::string> expected = {"Dev-3-2024.csv", "Zarvel-Other.m.d-5-00.pending", "src-a"};
        if (committed)
            expected.insert(expected.begin() + 2, "Zarvel-Prog.m.d-5-00.data");
        EXPECT_EQ(listDirectory(dir.path()), expected);
        EXPECT_EQ(readFile(dir / "Zarvel-Other.m.d-5-00.pending"), "another program's");
    }
}

// The journal's own files are found by their names in the journal's own directory,
// whatever directory a line names (the target directory moved or named another way); each
// kind of line names only the program's own files of its kind, else the journal is refused
// whole: a journal in a target directory that several programs share never reaches
// another program's CSV files, status file or data logs.
TEST(OutputJournal, FindsItsOwnFilesByNameAndOnlyOfTheirKind) {
    TempDirectory dir;
    const std::string target = dir / "out";
    ZarvelCorelib::FileTools::createDirectory(target, false);
    ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0);
    struct Line {
        const char* version;
        const char* text;
    };
    for (const std::string& directory :
         {target + "/", dir / "link", dir / "elsewhere", dir / "out/sub", dir.path()})
        for (const Line& line :
             {Line{"3", "csv\t{}/Dev-3-2024.csv\tnew"}, Line{"3", "csv\t{}/Dev-12--1.csv\t0"},
              Line{"3", "datalog\t{}/Zarvel-Prog.m.d-5-00.pending"}, Line{"1", "datalogs\t{}\tZarvel\tProg"},
              Line{"1", "datalogs\t{}\tzarvel\tprog"}, Line{"3", "status-temporary\t{}/x.status"},
              Line{"3", "status\t{}/x.status\tremove"}}) {
            std::string text = line.text;
            text.replace(text.find("{}"), 2, directory);
            SCOPED_TRACE(text);
            writeFile(target + "/prog.journal",
                      "zarvel-output-journal\t" + std::string(line.version) + "\n" + text + "\n");
            EXPECT_TRUE(OutputJournal(target, "prog", names).load(""));
        }
    // A line naming a file of another kind or of another program, read before anything is
    // done.
    writeFile(target + "/Zarvel-Prog.m.d-5-00.data", "published");
    writeFile(target + "/x.status", "status");
    writeFile(target + "/Zarvel-Other.m.d-5-00.pending", "another program's");
    writeFile(target + "/Other-3-2024.csv", "another program's");
    writeFile(target + "/other.status", "another program's");
    for (const Line& line : {Line{"3", "csv\t{}/Zarvel-Prog.m.d-5-00.data\t1"},
                             Line{"3", "csv\t{}/prog.pending\t1"},
                             Line{"3", "csv\t{}/prog.journal\tnew"},
                             Line{"3", "csv\t{}/x.status\t1"},
                             Line{"3", "csv\t{}/Other-3-2024.csv\t0"},
                             Line{"3", "csv\t{}/a.csv\tnew"},
                             Line{"3", "csv\t{}/Dev-0-2024.csv\tnew"},
                             Line{"3", "csv\t{}/Dev-13-2024.csv\tnew"},
                             Line{"3", "csv\t{}/Dev-03-2024.csv\tnew"},
                             Line{"3", "csv\t{}/Dev-3-2024.csv.csv\tnew"},
                             Line{"3", "csv\t{}/Dev-3-.csv\tnew"},
                             Line{"3", "csv\t{}/Dev-x-2024.csv\tnew"},
                             Line{"3", "datalog\t{}/prog.pending"},
                             Line{"3", "datalog\t{}/Dev-3-2024.csv"},
                             Line{"3", "datalog\t{}/Zarvel-Other.m.d-5-00.pending"},
                             Line{"3", "datalog\t{}/Zarvel-Prog.m.d-5-00.data"},
                             Line{"1", "datalogs\t{}\tZarvel\tOther"},
                             Line{"1", "datalogs\t{}\tOther\tProg"},
                             Line{"1", "datalogs\t{}\t..\tProg"},
                             Line{"2", "datalogs\t{}\tZarvel\tProg"},
                             Line{"3", "datalogs\t{}\tZarvel\tProg"},
                             Line{"3", "status\t{}/Dev-3-2024.csv\tremove"},
                             Line{"3", "status\t{}/prog.journal\tremove"},
                             Line{"3", "status\t{}/other.status\tremove"},
                             Line{"1", "status\t{}/other.status\treplace"},
                             Line{"3", "status-temporary\t{}/other.status"},
                             Line{"3", "status-temporary\t{}/Zarvel-Prog.m.d-5-00.data"},
                             Line{"3", "csv\t{}/\tnew"},
                             Line{"3", "datalog\t{}/.."}}) {
        std::string text = line.text;
        text.replace(text.find("{}"), 2, target);
        SCOPED_TRACE(text);
        const std::string journal =
            "zarvel-output-journal\t" + std::string(line.version) + "\nhandling\tleave\n" + text + "\n";
        writeFile(target + "/prog.journal", journal);
        try {
            OutputJournal(target, "prog", names).load("");
            ADD_FAILURE() << "not refused";
        } catch (const OutputJournal::Journal_Refused& error) {
            // The message names the journal and the line.
            const std::string message = error.getMessage(true);
            EXPECT_NE(message.find(target + "/prog.journal\" is refused at line 3"), std::string::npos)
                << message;
        }
        EXPECT_EQ(readFile(target + "/prog.journal"), journal);
    }
    EXPECT_EQ(readFile(target + "/Zarvel-Prog.m.d-5-00.data"), "published");
    EXPECT_EQ(readFile(target + "/x.status"), "status");
    for (const char* name : {"Zarvel-Other.m.d-5-00.pending", "Other-3-2024.csv", "other.status"})
        EXPECT_EQ(readFile(target + "/" + name), "another program's");
}

// A journal or list of pending handlings that the run's user may not read is refused with
// the system's reason, not as a journal that breaks off at its first line.
TEST(OutputJournal, AJournalThatCannotBeReadIsRefusedWithTheReason) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's unreadable file needs root to be made";
    TempDirectory dir;
    const std::string journal = "zarvel-output-journal\t3\ncommit\n";
    writeFile(dir / "prog.journal", journal);
    writeFile(dir / "prog.pending", "zarvel-pending-handling\t2\n");
    for (const char* name : {"prog.journal", "prog.pending"})
        ASSERT_EQ(chmod((dir / name).c_str(), 0600), 0);
    const std::string report = ZarvelTest::inUnprivilegedChild(dir.path(), [&] {
        std::string messages;
        try {
            OutputJournal(dir.path(), "prog", names).load("");
        } catch (const OutputJournal::Journal_Unreadable& error) {
            messages += error.getMessage(false) + "\n";
        }
        try {
            Zarvel::PendingHandlings(dir.path(), "prog").load("");
        } catch (const Zarvel::PendingHandlings::Pending_Refused& error) {
            messages += error.getMessage(false) + "\n";
        }
        return messages;
    });
    EXPECT_EQ(report,
              " The run journal \"" + (dir / "prog.journal") + "\" cannot be read: Permission denied\n" +
                  " The list of pending source-file handlings \"" + (dir / "prog.pending") +
                  "\" is refused at line 0: it cannot be read: Permission denied; it is left as it is\n");
    EXPECT_EQ(readFile(dir / "prog.journal"), journal);
}

// A target directory moved with a committed journal in it: the journal is completed in
// its new place, and its data logs published there.
TEST(OutputJournal, CompletesAJournalWhoseDirectoryWasMoved) {
    TempDirectory dir;
    ZarvelCorelib::FileTools::createDirectory(dir / "out", false);
    DeadRun run(dir / "out", true);
    ASSERT_EQ(rename((dir / "out").c_str(), (dir / "moved").c_str()), 0);
    OutputJournal journal(dir / "moved", "prog", names);
    ASSERT_TRUE(journal.load(dir / "moved/"));
    ASSERT_TRUE(journal.isCommitted());
    journal.publish();
    EXPECT_EQ(paths(journal.sourcesToHandle()),
              (std::vector<std::string>{dir / "moved/src-a", dir / "moved/src-b"}));
    journal.finish();
    EXPECT_EQ(readFile(dir / "moved/Zarvel-Prog.m.d-5-00.data"), "signed data log");
    EXPECT_EQ(readFile(dir / "moved/x.status"), "new status\n");
    EXPECT_FALSE(ZarvelCorelib::FileTools::fileExists(dir / "moved/prog.journal"));
}

// A source with a link at its name since the commit is not handled, the rest of the
// journal is; a renamed source directory is still the run's; the sources of a directory
// that exists nowhere any more are dropped.
TEST(OutputJournal, MatchesSourceDirectoriesByIdentity) {
    TempDirectory dir;
    for (const char* name : {"src", "gone", "out"})
        ZarvelCorelib::FileTools::createDirectory(dir / name, false);
    for (const char* name : {"src/a", "src/b", "gone/c", "victim"})
        writeFile(dir / name, name);
    {
        OutputJournal journal(dir / "out", "prog", names);
        commitRun(journal, dir / "src/", {converted(dir / "src/a"), converted(dir / "src/b")},
                  Zarvel::SourceFileHandling::Delete);
    }
    {
        // Another run over "gone" committed into the same target, then the directory went.
        std::string text = readFile(dir / "out/prog.journal");
        const std::string gone = Zarvel::directoryIdentity(ZarvelPlatform::DirectoryAnchor(dir / "gone"));
        text.insert(text.size() - std::string("commit\n").size(), "source\t" + (dir / "gone/c") + "\t" +
                                                                      converted(dir / "gone/c").identity +
                                                                      "\t" + gone + "\n");
        writeFile(dir / "out/prog.journal", text);
    }
    ASSERT_EQ(rename((dir / "gone").c_str(), (dir / "gone-elsewhere").c_str()), 0);
    ASSERT_EQ(rename((dir / "src").c_str(), (dir / "renamed").c_str()), 0);
    ASSERT_EQ(unlink((dir / "renamed/b").c_str()), 0);
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "renamed/b").c_str()), 0);
    OutputJournal journal(dir / "out", "prog", names);
    ASSERT_TRUE(journal.load(dir / "renamed/"));
    EXPECT_EQ(paths(journal.sourcesToHandle()), std::vector<std::string>{dir / "renamed/a"});
    EXPECT_EQ(journal.notRegularSources(), std::vector<std::string>{dir / "renamed/b"});
    // The directory that cannot be seen at its recorded name: its source is kept, with why.
    ASSERT_EQ(journal.keptSources().size(), 1u);
    EXPECT_EQ(journal.keptSources()[0].path, dir / "gone/c");
    EXPECT_EQ(journal.keptSources()[0].awayReason, "No such file or directory");
    EXPECT_TRUE(journal.changedSources().empty());
}

// The source files of a committed journal in another source directory are kept for a run
// over that directory: this run neither handles nor reports them. Its own source directory
// named another way is its own.
TEST(OutputJournal, KeepsTheSourceFilesOfAnotherSourceDirectory) {
    TempDirectory dir;
    for (const char* name : {"src", "other", "out"})
        ZarvelCorelib::FileTools::createDirectory(dir / name, false);
    writeFile(dir / "src/a", "a");
    writeFile(dir / "other/b", "b");
    ASSERT_EQ(symlink((dir / "src").c_str(), (dir / "srclink").c_str()), 0);
    {
        OutputJournal journal(dir / "out", "prog", names);
        commitRun(journal, dir / "srclink//", {converted(dir / "srclink//a")},
                  Zarvel::SourceFileHandling::Delete);
    }
    const std::string text = readFile(dir / "out/prog.journal");
    const std::string other = Zarvel::directoryIdentity(ZarvelPlatform::DirectoryAnchor(dir / "other"));
    writeFile(dir / "out/prog.journal", text.substr(0, text.size() - std::string("commit\n").size()) +
                                            "source\t" + (dir / "other/b") + "\t1:2\t" + other +
                                            "\ncommit\n");
    OutputJournal journal(dir / "out", "prog", names);
    ASSERT_TRUE(journal.load(dir / "src/"));
    ASSERT_TRUE(journal.isCommitted());
    EXPECT_EQ(paths(journal.sourcesToHandle()), std::vector<std::string>{dir / "src/a"});
    ASSERT_EQ(journal.keptSources().size(), 1u);
    EXPECT_EQ(journal.keptSources()[0].path, dir / "other/b");
    EXPECT_EQ(journal.keptSources()[0].identity, "1:2");
    EXPECT_EQ(journal.keptSources()[0].awayReason, "");
}

// A run started with relative directories names every file absolute: a run started in
// another working directory, naming the directories another way, completes the journal as
// its own. A relative path in a journal of an earlier version is read from the working
// directory, as it always was.
TEST(OutputJournal, NamesItsFilesFromAnyWorkingDirectory) {
    TempDirectory dir;
    for (const char* name : {"a", "a/src", "a/out", "a/other", "b"})
        ZarvelCorelib::FileTools::createDirectory(dir / name, false);
    writeFile(dir / "a/src/s", "s");
    const std::string held = "Zarvel-Prog.m.d-5-00.pending";
    {
        ZarvelTest::ScopedWorkingDirectory inA(dir / "a");
        OutputJournal journal("out", "prog", names);
        journal.noteCsvFile("out/Dev-4-2024.csv");
        writeFile(dir / "a/out/Dev-4-2024.csv", "h\nrow\n");
        journal.noteHeldDataLogs({"out/" + held});
        writeFile(dir / ("a/out/" + held), "signed data log");
        journal.noteStatusTemporary("out/x.status");
        writeFile(dir / "a/out/x.status.tmp", "new status\n");
        journal.setStatusStep("out/x.status", OutputJournal::StatusReplaced);
        commitRun(journal, "src/", {converted("src/s")}, Zarvel::SourceFileHandling::Delete);
    }
    const std::string text = readFile(dir / "a/out/prog.journal");
    for (const std::string& line :
         {"csv\t" + (dir / "a/out/Dev-4-2024.csv") + "\tnew\n",
          "datalog\t" + (dir / ("a/out/" + held)) + "\n",
          "status-temporary\t" + (dir / "a/out/x.status") + "\n", "source\t" + (dir / "a/src/s") + "\t",
          "status\t" + (dir / "a/out/x.status")})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    struct Spelling {
        std::string target;
        std::string sources;
    };
    for (const Spelling& spelling :
         {Spelling{dir / "a/out", dir / "a/src/"}, Spelling{"../a/out", "../a/src/"}}) {
        SCOPED_TRACE(spelling.sources);
        ZarvelTest::ScopedWorkingDirectory inB(dir / "b");
        OutputJournal journal(spelling.target, "prog", names);
        ASSERT_TRUE(journal.load(spelling.sources));
        EXPECT_TRUE(journal.isCommitted());
        EXPECT_EQ(paths(journal.sourcesToHandle()), std::vector<std::string>{spelling.sources + "s"});
        EXPECT_TRUE(journal.keptSources().empty());
    }

    // As an earlier version wrote it: relative paths, read from the working directory, and
    // source lines without their directory.
    std::string relative = text;
    for (std::size_t at = relative.find(dir / "a/"); at != std::string::npos; at = relative.find(dir / "a/"))
        relative.erase(at, (dir / "a/").size());
    relative.replace(relative.find("journal\t3"), 9, "journal\t2");
    const std::size_t source = relative.find("source\t");
    const std::size_t lastTab = relative.rfind('\t', relative.find('\n', source));
    relative.erase(lastTab, relative.find('\n', source) - lastTab);
    const std::string committed = "commit\n";
    relative.insert(relative.size() - committed.size(), "source\tother/t\t1:2\n");
    writeFile(dir / "a/out/prog.journal", relative);
    {
        // From elsewhere its source directories cannot be seen: the sources are kept.
        ZarvelTest::ScopedWorkingDirectory inB(dir / "b");
        OutputJournal journal(dir / "a/out", "prog", names);
        ASSERT_TRUE(journal.load(dir / "a/src/"));
        EXPECT_TRUE(journal.sourcesToHandle().empty());
        ASSERT_EQ(journal.keptSources().size(), 2u);
        EXPECT_EQ(journal.keptSources()[0].path, dir / "b/src/s");
        EXPECT_EQ(journal.keptSources()[1].path, dir / "b/other/t");
    }
    ZarvelTest::ScopedWorkingDirectory inA(dir / "a");
    OutputJournal journal("out", "prog", names);
    ASSERT_TRUE(journal.load("src/"));
    EXPECT_EQ(paths(journal.sourcesToHandle()), std::vector<std::string>{"src/s"});
    ASSERT_EQ(journal.keptSources().size(), 1u);
    EXPECT_EQ(journal.keptSources()[0].path, dir / "a/other/t");
    journal.publish();
    journal.finish();
    EXPECT_EQ(listDirectory(dir / "a/out"),
              (std::vector<std::string>{"Dev-4-2024.csv", "Zarvel-Prog.m.d-5-00.data", "x.status"}));
}

// A run that wrote nothing into a target directory that does not exist leaves no journal
// there; its source files are still handed over.
TEST(OutputJournal, RunWithoutOutputInAMissingDirectory) {
    TempDirectory dir;
    writeFile(dir / "src", "s");
    OutputJournal journal(dir / "missing", "prog", names);
    commitRun(journal, dir.path() + "/", {converted(dir / "src")}, Zarvel::SourceFileHandling::Rename);
    EXPECT_TRUE(journal.isCommitted());
    EXPECT_EQ(paths(journal.sourcesToHandle()), std::vector<std::string>{dir / "src"});
    journal.finish();
    EXPECT_FALSE(ZarvelCorelib::FileTools::fileExists(dir / "missing"));
}

// Under a journal the CSV writer notes each CSV file before it writes it, and leaves the
// status file as it is until the journal is completed.
TEST(OutputJournal, CsvWriterChangesTheStatusFileOnlyOnCompletion) {
    TempDirectory dir;
    writeFile(dir / "w.status", "old\n");
    writeFile(dir / "Dev-1-2024.csv", "h\nold row\n");
    OutputJournal journal(dir.path(), "prog", names);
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
    commitRun(journal, dir.path() + "/", {}, Zarvel::SourceFileHandling::Leave);
    journal.publish();
    journal.finish();
    EXPECT_EQ(readFile(dir / "w.status"), "new\n");
    EXPECT_EQ(readFile(dir / "Dev-1-2024.csv"), "h\nold row\nnew row\n");
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"Dev-1-2024.csv", "w.status"}));
}

} // namespace

namespace {

// The device numbers of the source lines' identities made another, as a remount does.
std::string remounted(const std::string& journal) {
    std::string text;
    std::size_t start = 0;
    for (std::size_t end = journal.find('\n'); end != std::string::npos; end = journal.find('\n', start)) {
        std::string line = journal.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, 7, "source\t") == 0) {
            const std::size_t identity = line.find('\t', 7) + 1;
            line.replace(identity, line.find(':', identity) - identity, "4242");
            const std::size_t directory = line.find('\t', identity) + 1;
            line.replace(directory, line.find(':', directory) - directory, "4243");
        }
        text += line + "\n";
    }
    return text;
}

// The sources a run converted are placed once it commits, as a later run would place them:
// a source directory replaced at its name while the run converted keeps its sources, with
// the reason; the journal records the directory as the run listed it.
TEST(OutputJournal, KeepsTheSourcesOfADirectoryReplacedDuringTheRun) {
    TempDirectory dir;
    for (const char* name : {"src", "out"})
        ZarvelCorelib::FileTools::createDirectory(dir / name, false);
    writeFile(dir / "src/a", "a");
    const Zarvel::ConvertedSource source = converted(dir / "src/a");
    const std::string listed = directoryIdentity(dir / "src");
    ASSERT_EQ(rename((dir / "src").c_str(), (dir / "src.old").c_str()), 0);
    ZarvelCorelib::FileTools::createDirectory(dir / "src", false);
    writeFile(dir / "out/Dev-4-2024.csv", "");
    OutputJournal journal(dir / "out", "prog", names);
    journal.noteCsvFile(dir / "out/Dev-4-2024.csv");
    journal.commit(dir / "src/", listed, {source}, Zarvel::SourceFileHandling::Delete);
    EXPECT_TRUE(journal.sourcesToHandle().empty());
    ASSERT_EQ(journal.keptSources().size(), 1u);
    EXPECT_EQ(journal.keptSources()[0].path, dir / "src/a");
    EXPECT_EQ(journal.keptSources()[0].identity, source.identity);
    EXPECT_EQ(journal.keptSources()[0].directoryIdentity, listed);
    EXPECT_EQ(journal.keptSources()[0].awayReason, "another directory is at that path now");
    const std::string text = readFile(dir / "out/prog.journal");
    EXPECT_NE(text.find("source\t" + (dir / "src/a") + "\t" + source.identity + "\t" + listed + "\n"),
              std::string::npos)
        << text;

    // A later run over the renamed directory finds them as its own.
    OutputJournal later(dir / "out", "prog", names);
    ASSERT_TRUE(later.load(dir / "src.old/"));
    EXPECT_EQ(paths(later.sourcesToHandle()), std::vector<std::string>{dir / "src.old/a"});
}

// A journal read after its file system was mounted again (other device numbers): its source
// directory is still the run's and its sources the files converted. A source renamed by
// hand since is missing at its name, with the identity it was converted with.
TEST(OutputJournal, FindsItsSourcesAfterARemountAndTellsThoseNotAtTheirNames) {
    TempDirectory dir;
    for (const char* name : {"src", "out"})
        ZarvelCorelib::FileTools::createDirectory(dir / name, false);
    writeFile(dir / "src/a", "a");
    writeFile(dir / "src/b", "b");
    const Zarvel::ConvertedSource b = converted(dir / "src/b");
    {
        OutputJournal journal(dir / "out", "prog", names);
        commitRun(journal, dir / "src/", {converted(dir / "src/a"), b}, Zarvel::SourceFileHandling::Rename);
    }
    writeFile(dir / "out/prog.journal", remounted(readFile(dir / "out/prog.journal")));
    ASSERT_EQ(rename((dir / "src/b").c_str(), (dir / "src/c").c_str()), 0);
    OutputJournal journal(dir / "out", "prog", names);
    ASSERT_TRUE(journal.load(dir / "src/"));
    EXPECT_EQ(paths(journal.sourcesToHandle()), std::vector<std::string>{dir / "src/a"});
    EXPECT_TRUE(journal.keptSources().empty());
    const std::vector<OutputJournal::RecordedSource> missing = journal.missingSources();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].path, dir / "src/b");
    EXPECT_TRUE(Zarvel::sameFileIdentity(missing[0].identity, b.identity));
    EXPECT_NE(missing[0].identity, b.identity);
    EXPECT_TRUE(Zarvel::sameFileIdentity(missing[0].identity, Zarvel::sourceFileIdentityAt(dir / "src/c")));
}

} // namespace
