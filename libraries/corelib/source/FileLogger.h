#pragma once
// The log files of a program. The file logger hears the entries that every Logger of the
// process sends on the bus and writes those within its level as text lines to
// <directory><base name>.log. The file is opened by the first line to write and rotated
// when it has grown above the size limit: the old file is renamed, never over an existing
// file, to <base name>-<DateTime milliseconds>.log (with "-1" to "-99" added when that
// name is taken) and a new file is started. Opening, rotating, disabling and closing each
// leave a line of the logger's own in the file.
//
// A line: the level name (upper case below info) padded to 8, the local time
// YYYY-MM-DDTHH:MM:SS.mmm, a blank, "(thread=<id> process=<id> <module>)" padded to 37,
// a blank and the entry's text with its placeholders filled. The values filled in come
// from outside (file names, dumped values): their control characters are written as
// \n, \r, \t or \xNN, so that one entry is always one line.
//
// The file is opened for appending only when <directory><base name>.log is a regular file
// or missing: never through a link at that name, never into a pipe or device.

#include "BasicFile.h"
#include "Exception.h"
#include "ImsAgent.h"
#include "Logger.h"
#include "ThreadLock.h"
#include "Throws.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ZarvelCorelib {

class FileLogger : public ImsAgent, public virtual Throws {
public:
    ZARVEL_ERROR_CLASS(Enable_AlreadyEnabled);
    ZARVEL_ERROR_CLASS(Enable_EmptyBaseName);
    ZARVEL_ERROR_CLASS(Enable_InvalidDir);
    ZARVEL_ERROR_CLASS(Level_OutOfBounds);
    ZARVEL_ERROR_CLASS(Log_FileOpenError);
    ZARVEL_ERROR_CLASS(Log_FileWriteError);
    ZARVEL_ERROR_CLASS(Log_RotateError);

    // A file larger than this many bytes is rotated before the next line.
    static const std::uint64_t defaultSizeLimit = 10000000;
    // The highest number tried after the rotation name when that name is taken.
    static const int maxRotationNumber = 99;

    // Hooks ("debug", "level"), ("debug", "debug") and ("debug", "functional") in tier 1;
    // level 8; not enabled.
    explicit FileLogger(std::uint64_t sizeLimit = defaultSizeLimit);
    // Takes the hooks off, writes the closing line when a file is open and closes it;
    // errors on the way are swallowed.
    ~FileLogger() override;

    // Makes every missing level of the directory and remembers directory and base name;
    // the file is opened by the first line. Log_FileOpenError when something other than a
    // regular file is at the file's name already (a link, a pipe, a directory).
    void enable(const std::string& directory, const std::string& baseName);
    // Writes the disabling line to an open file and closes it; nothing when not enabled.
    void disable();
    // 0 to 8, else Level_OutOfBounds.
    void setLevel(int level);

    int getLevel() const { return level_.load(); }
    bool isEnabled() const { return enabled_.load(); }
    std::uint64_t getSizeLimit() const { return sizeLimit_; }
    const std::string& getDirectory() const { return directory_; }
    const std::string& getBaseName() const { return baseName_; }

    // Entries ("debug", "debug" or "functional", level) within the level are written;
    // ("debug", "level", n) sets the level for n from 0 to 7. Both answer 2; others 1.
    int handleMessage(const ImsMessage& message) override;
    int handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) override;

    // Writes one entry when enabled; the errors of log come out with a source record added.
    void writeEntry(const Logger::LogMessageParameter& entry);
    // Opens the file when needed, rotates it when it is too large, writes the line.
    void log(int level, const std::string& module, std::uint64_t time, std::uint32_t threadId,
             std::uint32_t processId, const std::string& text, const ParamStream& parameters);

    // One log line without its line end.
    static std::string formatLine(int level, const std::string& module, std::uint64_t time,
                                  std::uint32_t threadId, std::uint32_t processId, const std::string& text,
                                  const ParamStream& parameters);
    // The text with its control characters written as \n, \r, \t or \xNN.
    static std::string escapeControls(const std::string& text);
    // DateTime milliseconds as local time, YYYY-MM-DDTHH:MM:SS.mmm.
    static std::string localTimeText(std::uint64_t time);
    // DateTime milliseconds as UTC time, YYYY-MM-DDTHH:MM:SS.mmmZ.
    static std::string utcTimeText(std::uint64_t time);

private:
    // The log file's path without ".log".
    std::string pathStem() const;
    void openFile();
    // Why the log file at the path cannot be opened: what lies at its name when that is no
    // regular file, else the system's reason of the failed open.
    static std::string unusableReason(const std::string& path);
    void rotate();
    // The new name (without ".log") that the old file received.
    std::string moveAside(const std::string& stem);
    // Writes text and "\n" and flushes; Log_FileWriteError when that fails.
    void writeLine(const std::string& text);
    bool isFileOpen() const { return file_.getMode() != BasicFile::modeClosed; }
    // Tells the bus up to which level this logger takes entries now (none while it is not
    // enabled), so that loggers skip building entries that nobody writes.
    void publishLevel();

    std::atomic<int> level_;
    std::uint64_t hookIds_[3];
    BasicFile file_;
    ThreadLock writeLock_;
    // Orders the level reports to the bus, so that the last one reports the state in force.
    // Separate from writeLock_: reporting takes the bus's lock, and the bus's lock traces
    // may reach log() while it is held.
    std::mutex publishLock_;
    std::atomic<bool> enabled_;
    std::string lastDisabledPath_;
    std::string directory_;
    std::string baseName_;
    const std::uint64_t sizeLimit_;
};

} // namespace ZarvelCorelib
