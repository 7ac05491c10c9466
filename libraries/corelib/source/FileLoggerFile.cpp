// The log file itself: opening with the opening line, writing lines and rotating.

#include "FileLogger.h"

#include "DateTime.h"
#include "FileError.h"
#include "FileTools.h"
#include "StringTools.h"

namespace ZarvelCorelib {
std::string FileLogger::unusableReason(const std::string& path) {
    // The last failed system step may supply the reason, so call this straight after the failure,
    // before another file operation replaces it.
    return FileTools::fileFailureReason(path, "it is a symbolic link, which the log never follows");
}

std::string FileLogger::pathStem() const {
    return directory_ + baseName_;
}

void FileLogger::openFile() {
    const std::string path = pathStem() + ".log";
    if (!file_.setPath(path) || !file_.openAppend())
        ZARVEL_THROW(Log_FileOpenError, "@file-logger.log.file-open-error{Failed to open log file \"%\": %};",
                     path, unusableReason(path));
    // True only when the file being opened is the one that disable() last closed, letter case
    // ignored; it merely selects the wording of the opening line.
    const bool continued =
        !lastDisabledPath_.empty() && FileTools::compareNoCase(file_.getPath(), lastDisabledPath_) == 0;
    // A file that already holds text gets an empty line first, setting the new session apart; a
    // fresh one starts directly with the opening line.
    std::string line = file_.size() > 0 ? "\n" : "";
    line += continued ? "Enabling logging to this file at " : "Opened log file at ";
    writeLine(line + localTimeText(DateTime::now().getMilliseconds()));
}

void FileLogger::writeLine(const std::string& text) {
    // Flushing after each line makes a failed write show up at the line concerned.
    if (!file_.writeString(text + "\n") || !file_.flush())
        ZARVEL_THROW(Log_FileWriteError,
                     "@file-logger.log.file-write-error{Failed to write to log file \"%\": %};",
                     file_.getPath(), ZarvelPlatform::lastFileErrorText());
}

void FileLogger::rotate() {
    // The order matters: this line still belongs to the old file, which is closed before it is
    // renamed, and openFile may run only once the name is free, or it would append to the old file
    // again.
    writeLine("Rotating log file at " + utcTimeText(DateTime::now().getMilliseconds()));
    file_.close();
    const std::string movedTo = moveAside(pathStem());
    openFile();
    writeLine("File continued from \"" + movedTo + ".log\"");
}

std::string FileLogger::moveAside(const std::string& stem) {
    // For the stem "logs/app" at 5000 ms the names tried are "logs/app-5000.log", then
    // "logs/app-5000-1.log" and so on.
    const std::string rotated = stem + "-" + StringTools::toString(DateTime::now().getMilliseconds());
    // Never over an existing file: an earlier log of the same millisecond keeps its name.
    if (FileTools::moveFile(stem + ".log", rotated + ".log", false))
        return rotated;
    // Any failed move counts as a taken name, so one that fails for another reason runs through
    // all the numbers before the error is thrown.
    for (int number = 1; number <= maxRotationNumber; ++number) {
        const std::string numbered = rotated + "-" + StringTools::toString(number);
        if (FileTools::moveFile(stem + ".log", numbered + ".log", false))
            return numbered;
    }
    ZARVEL_THROW(Log_RotateError,
                 "@file-logger.log.rotate-error{Failed to rotate file (from \"%\" to \"%\"};", stem, rotated);
}

} // namespace ZarvelCorelib
