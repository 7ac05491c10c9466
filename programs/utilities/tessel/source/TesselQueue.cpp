// The send queue: "*.data" files become "*.send" files, and every "*.send" file of the
// log directories goes into one transfer.

#include "Tessel.h"

#include "FileError.h"
#include "FileSystem.h"
#include "FileUtils.h"

#include <cerrno>
#include <iostream>

namespace Zarvel {
namespace {

const char* resultText(int result) {
    switch (result) {
    case Tessel::TRANSFER_NO_CONNECTION:
        return "Unable to connect socket";
    case Tessel::TRANSFER_NO_FILES:
        return "No files to send";
    case Tessel::TRANSFER_NETWORK:
        return "Something's wrong with the networking.";
    default:
        return "Unknown Error";
    }
}

} // namespace

std::vector<FileOps::DirectoryEntry> Tessel::ListDirectory(const std::string& directory,
                                                           const std::string& pattern) {
    return FileOps::list(directory, pattern);
}

bool Tessel::listLogDirectory(const std::string& directory, const std::string& pattern,
                              std::vector<FileOps::DirectoryEntry>& entries) {
    std::vector<std::string> others;
    if (FileOps::list(directory, pattern, entries, &others)) {
        for (const std::string& name : others)
            reportNotRegular(directory + name, ZarvelPlatform::pathKindText(directory + name));
        return true;
    }
    if (namedLogDirectories_.count(directory) != 0 && unreadableLogDirectories_.insert(directory).second)
        std::cerr << "tessel: cannot read log directory \"" << directory
                  << "\": " << ZarvelPlatform::lastFileErrorText() << "\n"
                  << std::flush;
    return false;
}

void Tessel::reportFailure(const std::string& line) {
    failed_ = true;
    std::cerr << "tessel: " << line << "\n" << std::flush;
}

void Tessel::reportNotRegular(const std::string& path, const std::string& what) {
    // One that has gone meanwhile is nothing to send either.
    if (!what.empty())
        reportFailure("\"" + path + "\" is " + what +
                      ", not a regular file: it is left as it is and not sent");
}

bool Tessel::readableOrSaid(const std::string& path, const char* consequence) {
    if (FileOps::readable(path))
        return true;
    // A file that has gone meanwhile has nothing left to send.
    if (ZarvelPlatform::lastFileError() != ENOENT)
        reportFailure("cannot read \"" + path + "\": " + ZarvelPlatform::lastFileErrorText() + "; " +
                      consequence);
    return false;
}

bool Tessel::removeOrSay(const std::string& path, const char* consequence) {
    // A file that has gone meanwhile has left the queue as well.
    if (FileUtils::removeOpenedFile(path) || ZarvelPlatform::lastFileError() == ENOENT)
        return true;
    reportFailure("cannot remove \"" + path + "\": " + ZarvelPlatform::lastFileErrorText() + "; " +
                  consequence);
    return false;
}

void Tessel::RenameDataFiles() {
    std::vector<FileOps::DirectoryEntry> entries;
    for (const std::string& directory : logDirectories_) {
        // A stop asked for from outside leaves the rest for the next run.
        if (StopRequested())
            return;
        // A named directory that cannot be read has been reported instead.
        const bool listed = listLogDirectory(directory, "*.data", entries);
        if (!listed && unreadableLogDirectories_.count(directory) != 0)
            continue;
        // A file sent from a directory in which it cannot be removed would be sent again
        // by every run, and one that cannot be queued never: such a directory is said
        // once, and none of its files is queued or offered.
        if (listed && !FileOps::entriesChangeable(directory)) {
            unchangeableLogDirectories_.insert(directory);
            reportFailure("cannot rename or remove files in log directory \"" + directory +
                          "\": " + ZarvelPlatform::lastFileErrorText() + "; none of its files is sent");
            continue;
        }
        if (entries.empty())
            std::cout << "No new data to send in " << directory << ". Looking for send files...\n"
                      << std::flush;
        for (const FileOps::DirectoryEntry& entry : entries) {
            const std::string path = directory + entry.name;
            if (entry.kind != 1) {
                reportNotRegular(path, "a directory");
                continue;
            }
            // The listing has found a regular file; one that cannot be read stays.
            if (!readableOrSaid(path, "it is not queued"))
                continue;
            std::string target = path;
            FileUtils::stripExtension(target);
            target += ".send";
            // Never over a queued file that has not been sent yet: this file then waits
            // under its ".data" name for a later run. One that has gone meanwhile has
            // nothing to send; any other failure would leave it unsent for ever.
            if (!FileUtils::rename(path, target, false) && FileOps::lastError() != EEXIST &&
                FileOps::lastError() != ENOENT)
                reportFailure("cannot queue \"" + path + "\" as \"" + target +
                              "\": " + ZarvelPlatform::errorText(FileOps::lastError()));
        }
    }
}

int Tessel::SendCollectedFiles() {
    // The directories are distinct and each ends in "/" (or is ""), and names are unique
    // within one listing, so no path can come twice.
    std::vector<std::string> sendList;
    // Whether a file can still be read is found out when it is opened for sending, which
    // says so of one that cannot and leaves it queued, unoffered. Only whether there is
    // anything to send at all is settled here, by the first file that can be.
    bool anyReadable = false;
    std::vector<FileOps::DirectoryEntry> entries;
    for (const std::string& directory : logDirectories_) {
        if (unchangeableLogDirectories_.count(directory) != 0)
            continue;
        listLogDirectory(directory, "*.send", entries);
        for (const FileOps::DirectoryEntry& entry : entries) {
            const std::string path = directory + entry.name;
            if (entry.kind != 1) {
                reportNotRegular(path, "a directory");
                continue;
            }
            if (!anyReadable) {
                if (!readableOrSaid(path, "it stays queued") || !FileUtils::exists(path))
                    continue;
                anyReadable = true;
            }
            sendList.push_back(path);
        }
    }
    int result = TransferSession(sendList, kOfferStandard, true, server_, port_);
    if (result == TRANSFER_REFUSED)
        std::cerr << "tessel: the server refused files; " << stillQueued_
                  << (stillQueued_ == 1 ? " file stays" : " files stay") << " queued for the next run\n"
                  << std::flush;
    else if (result != TRANSFER_DONE && result != TRANSFER_STOPPED)
        std::cout << "Error Code:" << result << "\n" << resultText(result) << "\n" << std::flush;
    return result;
}

} // namespace Zarvel
