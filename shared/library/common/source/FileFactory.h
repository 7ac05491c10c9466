#pragma once
// Picks the file class for a path: the first two bytes 0x1F 0x8B make a gzip file,
// other content a plain file; a file that cannot be read decides by its extension "gz".

#include "FileBase.h"
#include "SmartPointer.h"

#include <string>

namespace Zarvel {
namespace FileFactory {

// A new, not yet opened file object.
SmartPointer<FileBase> open(const std::string& path);

} // namespace FileFactory
} // namespace Zarvel
