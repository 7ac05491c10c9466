/*
 * Loads the CodeMeter library and resolves its entry points by ordinal during construction, so a
 * finished object has each pointer bound.
 */
#include "CodeMeterRuntime.h"

namespace Zarvel {

// Members are initialised in their declaration order, so library_ must stay declared before the
// pointers that bindByOrdinal takes from it.
CodeMeterRuntime::CodeMeterRuntime()
    : library_(CM_LIBRARY_NAME), access2(library_.bindByOrdinal<CmAccess2Function>(CM_ORDINAL_ACCESS2)),
      getBoxes(library_.bindByOrdinal<CmGetBoxesFunction>(CM_ORDINAL_GET_BOXES)),
      getBoxContents(library_.bindByOrdinal<CmGetBoxContentsFunction>(CM_ORDINAL_GET_BOX_CONTENTS)),
      getBoxContents2(library_.bindByOrdinal<CmGetBoxContents2Function>(CM_ORDINAL_GET_BOX_CONTENTS2)),
      getInfo(library_.bindByOrdinal<CmGetInfoFunction>(CM_ORDINAL_GET_INFO)),
      lastError(library_.bindByOrdinal<CmGetLastErrorFunction>(CM_ORDINAL_GET_LAST_ERROR)),
      release(library_.bindByOrdinal<CmReleaseFunction>(CM_ORDINAL_RELEASE)) {}

} // namespace Zarvel
