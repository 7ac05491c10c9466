#include "StatusFileWrite.h"

#include "FileError.h"
#include "FileSystem.h"
#include "FileTools.h"

namespace Zarvel {

namespace FileTools = ZarvelCorelib::FileTools;

namespace {

// Removes the temporary file of a failed write; the message of the failure names the
// write's reason, not that of this clean-up.
void removeTemporaryAfterFailure(const std::string& temporary) {
    const int reason = ZarvelPlatform::lastFileError();
    FileTools::deleteFile(temporary, true);
    if (reason != 0)
        ZarvelPlatform::setLastFileError(reason);
}

} // namespace

std::string statusTemporaryPath(const std::string& path) {
    return path + ".tmp";
}

StatusWriteResult writeStatusTemporary(const std::string& path,
                                       const std::function<StatusWriteResult(const std::string&)>& write) {
    const std::string temporary = statusTemporaryPath(path);
    if (FileTools::fileExists(temporary) && !FileTools::deleteFile(temporary, true))
        return StatusWriteResult::OpenFailed;
    const StatusWriteResult result = write(temporary);
    if (result != StatusWriteResult::Written)
        removeTemporaryAfterFailure(temporary);
    return result;
}

bool placeStatusFile(const std::string& path) {
    return FileTools::moveFile(statusTemporaryPath(path), path, true);
}

StatusWriteResult writeStatusFileSafely(const std::string& path,
                                        const std::function<StatusWriteResult(const std::string&)>& write) {
    StatusWriteResult result = writeStatusTemporary(path, write);
    if (result == StatusWriteResult::Written && !placeStatusFile(path)) {
        removeTemporaryAfterFailure(statusTemporaryPath(path));
        result = StatusWriteResult::WriteFailed;
    }
    return result;
}

bool isRegularFileEntry(const std::string& path) {
    // The name as it stands, a link at it not followed.
    return ZarvelPlatform::pathKind(path) == ZarvelPlatform::FileKind::Regular;
}

EntryLook lookAtEntry(const std::string& path) {
    // A name with a backslash is looked up converted by the one and as it stands by the other.
    if (path.find('\\') != std::string::npos) {
        const bool exists = ZarvelCorelib::FileTools::fileExists(path);
        return EntryLook{exists, exists && isRegularFileEntry(path)};
    }
    // Both ask for the entry as it stands, without following a link.
    bool regular = false;
    const bool exists = ZarvelCorelib::FileTools::fileExistsAs(path, regular);
    return EntryLook{exists, regular};
}

} // namespace Zarvel
