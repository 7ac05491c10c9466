#include "FileLogger.h"

#include "FileSystem.h"

#include "DateTime.h"
#include "FileTools.h"
#include "Ims.h"

#include <cstdlib>

namespace ZarvelCorelib {
namespace {

const char* const hookGroups[] = {"level", "debug", "functional"};

} // namespace

FileLogger::FileLogger(std::uint64_t sizeLimit)
    : ImsAgent("file-logger"), level_(LogLevelFlood), hookIds_{0, 0, 0}, enabled_(false),
      sizeLimit_(sizeLimit) {
    // Declared a writer before its hooks exist, so that they never count as hearing every level.
    publishLevel();
    for (int index = 0; index < 3; ++index)
        hookIds_[index] = setMessageHook(false, "debug", hookGroups[index], "", 1);
}

FileLogger::~FileLogger() {
    // Nothing may leave a destructor: removing a hook logs, and that entry may come back
    // to this file logger and fail like any other.
    try {
        for (std::uint64_t id : hookIds_) {
            if (id != 0)
                removeMessageHook(id);
        }
    } catch (...) {
    }
    ThreadLockGuard guard(writeLock_);
    if (!isFileOpen())
        return;
    try {
        writeLine("Closing log file at " + utcTimeText(DateTime::now().getMilliseconds()));
    } catch (...) {
        // The closing line is a courtesy; the file is closed all the same.
    }
    file_.close();
}

void FileLogger::enable(const std::string& directory, const std::string& baseName) {
    {
        ThreadLockGuard guard(writeLock_);
        if (enabled_.load())
            ZARVEL_THROW(Enable_AlreadyEnabled,
                         "@file-logger.enable.already-enabled{Trying to enable when already enabled};");
        if (baseName.empty())
            ZARVEL_THROW(Enable_EmptyBaseName,
                         "@file-logger.enable.empty-base-name{Trying to enable with empty file base name};");
        std::string logDirectory = directory;
        FileTools::addTrailingSeparator(FileTools::toSlashes(logDirectory));
        if (!FileTools::createPath(logDirectory))
            ZARVEL_THROW(
                Enable_InvalidDir,
                "@file-logger.enable.invalid-dir{Trying to enable with invalid log directory \"%\"};",
                directory);
        // Refused now rather than at the first line, which may be an error's, with nowhere
        // to report that the log cannot take it.
        const std::string path = logDirectory + baseName + ".log";
        const ZarvelPlatform::FileKind kind = ZarvelPlatform::pathKind(path);
        if (kind != ZarvelPlatform::FileKind::Missing && kind != ZarvelPlatform::FileKind::Regular)
            ZARVEL_THROW(Log_FileOpenError,
                         "@file-logger.log.file-open-error{Failed to open log file \"%\": %};", path,
                         unusableReason(path));
        directory_ = logDirectory;
        baseName_ = baseName;
        enabled_.store(true);
    }
    // Outside the write lock: the bus's lock traces may be written while that lock is held.
    publishLevel();
}

void FileLogger::disable() {
    {
        ThreadLockGuard guard(writeLock_);
        if (!enabled_.load())
            return;
        if (isFileOpen()) {
            try {
                writeLine("Disabling logging to this file at " +
                          utcTimeText(DateTime::now().getMilliseconds()));
            } catch (const Exception&) {
                // Logging goes off whether or not the line could be written.
            }
        }
        lastDisabledPath_ = file_.getPath();
        enabled_.store(false);
        file_.close();
    }
    publishLevel();
}

void FileLogger::setLevel(int level) {
    if (level < LogLevelNone || level > LogLevelFlood)
        ZARVEL_THROW(Level_OutOfBounds,
                     "@file-logger.level.out-of-bounds{Trying to set an invalid log level (%)};", level);
    level_.store(level);
    publishLevel();
}

void FileLogger::publishLevel() {
    std::lock_guard<std::mutex> guard(publishLock_);
    if (Ims* bus = getBus())
        bus->setLogWriterLevel(this, enabled_.load() ? level_.load() : Ims::noLogDemand);
}

int FileLogger::handleMessage(const ImsMessage& message) {
    if (message.generalType != "debug")
        return NotHandled;
    const long number = std::strtol(message.messageType.c_str(), nullptr, 10);
    if (message.groupType == "debug" || message.groupType == "functional") {
        const auto* entry = dynamic_cast<const Logger::LogMessageParameter*>(message.parameter);
        if (entry != nullptr && level_.load() >= number)
            writeEntry(*entry);
        return Handled;
    }
    if (message.groupType == "level") {
        if (number >= LogLevelNone && number <= LogLevelTrace) {
            level_.store(static_cast<int>(number));
            publishLevel();
        }
        return Handled;
    }
    return NotHandled;
}

int FileLogger::handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) {
    for (std::uint64_t id : hookIds_) {
        if (id != 0 && id == hookId)
            return handleMessage(message);
    }
    return NotHandled;
}

void FileLogger::writeEntry(const Logger::LogMessageParameter& entry) {
    if (!enabled_.load())
        return;
    try {
        log(entry.level, entry.module, entry.time, entry.threadId, entry.processId, entry.text,
            entry.parameters);
    } catch (const Exception& error) {
        Exception passedOn(error);
        passedOn.addSource(ZARVEL_LOGSRC);
        throw passedOn;
    }
}

void FileLogger::log(int level, const std::string& module, std::uint64_t time, std::uint32_t threadId,
                     std::uint32_t processId, const std::string& text, const ParamStream& parameters) {
    ThreadLockGuard guard(writeLock_);
    // Entries that arrive while logging is off are dropped.
    if (!enabled_.load())
        return;
    if (!isFileOpen())
        openFile();
    if (static_cast<std::uint64_t>(file_.size()) > sizeLimit_)
        rotate();
    writeLine(formatLine(level, module, time, threadId, processId, text, parameters));
}

} // namespace ZarvelCorelib
