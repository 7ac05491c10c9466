// The send queue: "*.data" files become "*.send" files, and every "*.send" file of the
// log directories goes into one transfer.

#include "Tessel.h"

#include "FileError.h"
#include "FileUtils.h"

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
    if (FileOps::list(directory, pattern, entries))
        return true;
    if (namedLogDirectories_.count(directory) != 0 && unreadableLogDirectories_.insert(directory).second)
        std::cerr << "tessel: cannot read log directory \"" << directory
                  << "\": " << ZarvelPlatform::lastFileErrorText() << "\n"
                  << std::flush;
    return false;
}

void Tessel::RenameDataFiles() {
    std::vector<FileOps::DirectoryEntry> entries;
    for (const std::string& directory : logDirectories_) {
        // A stop asked for from outside leaves the rest for the next run.
        if (StopRequested())
            return;
        // A named directory that cannot be read has been reported instead.
        if (!listLogDirectory(directory, "*.data", entries) &&
            unreadableLogDirectories_.count(directory) != 0)
            continue;
        if (entries.empty())
            std::cout << "No new data to send in " << directory << ". Looking for send files...\n"
                      << std::flush;
        for (const FileOps::DirectoryEntry& entry : entries) {
            if (entry.kind != 1)
                continue;
            const std::string path = directory + entry.name;
            // The listing has found a regular file; one that cannot be read stays.
            if (!FileOps::readable(path))
                continue;
            std::string target = path;
            FileUtils::stripExtension(target);
            target += ".send";
            // Never over a queued file that has not been sent yet: this file then waits
            // under its ".data" name for a later run.
            FileUtils::rename(path, target, false);
        }
    }
}

int Tessel::SendCollectedFiles() {
    // The directories are distinct and each ends in "/" (or is ""), and names are unique
    // within one listing, so no path can come twice.
    std::vector<std::string> sendList;
    // Whether a file can still be read is found out when it is opened for sending, which
    // leaves one that cannot as it is, unoffered. Only whether there is anything to send
    // at all is settled here, by the first file that can be.
    bool anyReadable = false;
    std::vector<FileOps::DirectoryEntry> entries;
    for (const std::string& directory : logDirectories_) {
        listLogDirectory(directory, "*.send", entries);
        for (const FileOps::DirectoryEntry& entry : entries) {
            if (entry.kind != 1)
                continue;
            const std::string path = directory + entry.name;
            if (anyReadable || FileUtils::exists(path)) {
                sendList.push_back(path);
                anyReadable = true;
            }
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
