#pragma once
// The CodeMeter runtime as corbly binds it: libwibucm32.so loaded at start with all seven
// entry points bound by ordinal.

#include "CodeMeterInterface.h"
#include "RuntimeLibrary.h"

namespace Zarvel {

class CodeMeterRuntime {
public:
    // Loads the runtime and binds its entry points; throws RuntimeLibrary::Error when
    // the library or an entry point is missing.
    CodeMeterRuntime();

private:
    ZarvelPlatform::RuntimeLibrary library_; // first: the entry points below live in it

public:
    const CmAccess2Function access2;
    const CmGetBoxesFunction getBoxes;
    const CmGetBoxContentsFunction getBoxContents;
    const CmGetBoxContents2Function getBoxContents2;
    const CmGetInfoFunction getInfo;
    const CmGetLastErrorFunction lastError;
    const CmReleaseFunction release;
};

} // namespace Zarvel
