#include "StatusFileWrite.h"

#include "FileTools.h"

#include <filesystem>
#include <system_error>

namespace Zarvel {

namespace FileTools = ZarvelCorelib::FileTools;

StatusWriteResult writeStatusFileSafely(const std::string& path,
                                        const std::function<StatusWriteResult(const std::string&)>& write) {
    const std::string temporary = path + ".tmp";
    if (FileTools::fileExists(temporary) && !FileTools::deleteFile(temporary, true))
        return StatusWriteResult::OpenFailed;
    StatusWriteResult result = write(temporary);
    if (result == StatusWriteResult::Written && !FileTools::moveFile(temporary, path, true))
        result = StatusWriteResult::WriteFailed;
    if (result != StatusWriteResult::Written)
        FileTools::deleteFile(temporary, true);
    return result;
}

bool isRegularFileEntry(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

} // namespace Zarvel
