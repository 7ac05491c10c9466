/*
 * Looks at the start of a file to choose between the gzip and the plain class, and returns an
 * object that the caller still has to open.
 */
#include "FileFactory.h"

#include "BasicFile.h"
#include "FileGZ.h"
#include "FilePlain.h"
#include "FileUtils.h"

namespace Zarvel {
namespace FileFactory {

SmartPointer<FileBase> open(const std::string& path) {
    bool gzip;
    BasicFile probe;
    std::string head;
    if (probe.open(path, BasicFile::MODE_READ) && probe.read(head, 2) && !head.empty()) {
        // The casts matter where char is signed: 0x8B would be -117 and never equal 139.
        gzip = head.size() == 2 && static_cast<unsigned char>(head[0]) == 0x1F &&
               static_cast<unsigned char>(head[1]) == 0x8B;
    } else {
        gzip = FileUtils::extension(path) == "gz";
    }
    probe.close();
    if (gzip)
        return SmartPointer<FileBase>(new FileGZ(path));
    return SmartPointer<FileBase>(new FilePlain(path));
}

} // namespace FileFactory
} // namespace Zarvel
