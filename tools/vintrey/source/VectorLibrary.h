#pragma once
// The Vector XL driver library as the program binds it: libvxlapi.so loaded at start
// with all five entry points bound by name.

#include "RuntimeLibrary.h"
#include "VectorInterface.h"

class VectorLibrary {
public:
    // Loads the library and binds its entry points; throws RuntimeLibrary::Error when
    // the library or an entry point is missing.
    VectorLibrary();

private:
    ZarvelPlatform::RuntimeLibrary library_; // first: the entry points below live in it

public:
    const VxOpenDriverFunction openDriver;
    const VxGetDriverConfigFunction getDriverConfig;
    const VxGetLicenseInfoFunction getLicenseInfo;
    const VxGetErrorStringFunction getErrorString;
    const VxCloseDriverFunction closeDriver;
};
