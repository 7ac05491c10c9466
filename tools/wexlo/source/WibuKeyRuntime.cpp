#include "WibuKeyRuntime.h"

WibuKeyRuntime::WibuKeyRuntime()
    : library_(WK_LIBRARY_NAME),
      availabilityCheck(library_.bindByOrdinal<WkAvailabilityCheckFunction>(WK_ORDINAL_AVAILABILITY_CHECK)),
      textQuery(library_.bindByOrdinal<WkTextQueryFunction>(WK_ORDINAL_TEXT_QUERY)),
      lastError(library_.bindByOrdinal<WkLastErrorFunction>(WK_ORDINAL_LAST_ERROR)),
      enumPorts(library_.bindByOrdinal<WkbEnumPorts2Function>(WK_ORDINAL_ENUM_PORTS)),
      listBox(library_.bindByOrdinal<WkbListBox2Function>(WK_ORDINAL_LIST_BOX)),
      boxInformation(library_.bindByOrdinal<WkBoxInformationFunction>(WK_ORDINAL_BOX_INFORMATION)) {}
