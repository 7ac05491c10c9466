/*
 * Loads the library, then looks up each entry point in it; a failed lookup ends construction, so
 * an existing object has all five.
 */
#include "VectorLibrary.h"

VectorLibrary::VectorLibrary()
    : library_(VX_LIBRARY_NAME), openDriver(library_.bindByName<VxOpenDriverFunction>(VX_OPEN_DRIVER)),
      getDriverConfig(library_.bindByName<VxGetDriverConfigFunction>(VX_GET_DRIVER_CONFIG)),
      getLicenseInfo(library_.bindByName<VxGetLicenseInfoFunction>(VX_GET_LICENSE_INFO)),
      getErrorString(library_.bindByName<VxGetErrorStringFunction>(VX_GET_ERROR_STRING)),
      closeDriver(library_.bindByName<VxCloseDriverFunction>(VX_CLOSE_DRIVER)) {}
