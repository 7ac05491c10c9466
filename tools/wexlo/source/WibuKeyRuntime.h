#pragma once
// The WibuKey runtime as the program binds it: libwkwin32.so loaded at start with all
// six entry points bound by ordinal.

#include "RuntimeLibrary.h"
#include "WibuKeyInterface.h"

class WibuKeyRuntime {
public:
    // Loads the runtime and binds its entry points; throws RuntimeLibrary::Error when
    // the library or an entry point is missing.
    WibuKeyRuntime();

private:
    ZarvelPlatform::RuntimeLibrary library_; // first: the entry points below live in it

public:
    const WkAvailabilityCheckFunction availabilityCheck;
    const WkTextQueryFunction textQuery;
    const WkLastErrorFunction lastError;
    const WkbEnumPorts2Function enumPorts;
    const WkbListBox2Function listBox;
    const WkBoxInformationFunction boxInformation;
};
