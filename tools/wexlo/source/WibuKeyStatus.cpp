#include "WibuKeyStatus.h"

#include "DumperOptions.h"
#include "StandardOutput.h"

#include <algorithm>

using ZarvelPlatform::printOutput;

namespace {

// Asks for one text; the buffer holds a NUL-terminated text afterwards whatever the
// runtime did with it.
void queryText(const WibuKeyRuntime& runtime, uint32_t source, uint32_t query, char (&text)[WK_TEXT_SIZE]) {
    text[0] = '\0';
    runtime.textQuery(source, query, text, WK_TEXT_SIZE);
    text[WK_TEXT_SIZE - 1] = '\0';
}

// After a failed call: the error line, and the end of the run with the last-error code.
RunResult failure(const WibuKeyRuntime& runtime) {
    printLastError(runtime);
    return runtimeFailure(runtime.lastError());
}

void printEntry(const WkEntry& entry) {
    int index = static_cast<int>(entry.flags & WK_ENTRY_INDEX_MASK);
    unsigned long a = entry.a, b = entry.b, c = entry.c, d = entry.d;
    switch ((entry.flags >> WK_ENTRY_KIND_SHIFT) & WK_ENTRY_KIND_MASK) {
    case WK_KIND_STANDARD_FIRM_CODE:
        printOutput("standard_firmcode_usercode[%d]=%lu:%lu; ", index, a, b);
        break;
    case WK_KIND_MASTER_FIRM_CODE:
        printOutput("master_firmcode_usercode[%d]=%lu:%lu; ", index, a, b);
        break;
    case WK_KIND_USER_DATA:
        printOutput("userdata[%d]=%lu:%lu; ", index, d, c);
        break;
    default:
        break;
    }
    if (entry.flags & WK_ENTRY_ADDITIONAL_DATA) {
        printOutput("additional_data[%d]=%lu-%lu; ", index, d, c);
    } else if (entry.flags & WK_ENTRY_LIMIT) {
        printOutput("additional_limit_entry[%d]=%lu; ", index, c);
    } else if (entry.flags & WK_ENTRY_EXPIRATION_DATE) {
        if (entry.d == WK_EXPIRED)
            printOutput("expiration_date[%d]=<expired>; ", index);
        else
            printOutput("expiration_date[%d]=%02d.%02d.%04d; ", index, static_cast<int>(entry.c & 0xFF),
                        static_cast<int>((entry.c >> 8) & 0xFF), static_cast<int>((entry.c >> 16) & 0xFFF));
    }
    printOutput("\n");
}

} // namespace

void printLastError(const WibuKeyRuntime& runtime) {
    char text[WK_TEXT_SIZE];
    queryText(runtime, WK_TEXT_OF_DRIVER, WK_TEXT_LAST_ERROR, text);
    printOutput("# %s\n", text);
}

RunResult printWibuKeyStatus(const WibuKeyRuntime& runtime) {
    RunResult result;
    if (withExitCodeWhenEmpty->count > 0)
        result.exitCode = WexloExitEmpty;

    char text[WK_TEXT_SIZE];
    queryText(runtime, WK_TEXT_OF_LIBRARY, WK_TEXT_VERSION, text);
    printOutput("# dll=%s\n", text);
    if (runtime.availabilityCheck(WK_CHECK_MODE) == 0)
        return failure(runtime);
    queryText(runtime, WK_TEXT_OF_DRIVER, WK_TEXT_VERSION, text);
    printOutput("# driver=%s\n", text);

    char port[WK_PORT_NAME_SIZE] = "";
    for (;;) {
        if (runtime.enumPorts(WK_SUBSYSTEM, WK_ENUM_PORTS_FLAGS, port, WK_PORT_NAME_SIZE) == 0) {
            if (runtime.lastError() == WK_ERROR_NO_MORE_PORTS)
                return result;
            return failure(runtime);
        }
        port[WK_PORT_NAME_SIZE - 1] = '\0';

        WkBoxList list{};
        if (runtime.listBox(WK_SUBSYSTEM, WK_BOX_FLAGS, port, &list, sizeof list) == 0)
            return failure(runtime);
        if (list.boxCount == 0)
            continue;
        result.exitCode = ExitSuccess;

        int boxes = std::min<int>(list.boxCount, WK_LIST_BOXES);
        for (int i = 0; i < boxes; ++i) {
            const WkBoxRecord& box = list.boxes[i];
            printOutput("port=%s; ", port);
            printOutput("serial=%u-%lu; ", static_cast<unsigned>(box.prefix),
                        static_cast<unsigned long>(box.serial));
            WkBoxInfo info{};
            if (runtime.boxInformation(WK_SUBSYSTEM, WK_BOX_FLAGS, port, &box, &info, sizeof info) == 0)
                return failure(runtime);
            printOutput("hardware_version=%u; ", static_cast<unsigned>(info.hardwareVersion));
            int entries = std::min<int>(info.entryCount, WK_INFO_ENTRIES);
            for (int j = 0; j < entries; ++j)
                printEntry(info.entries[j]);
            if (info.entryCount == 0)
                printOutput("\n");
        }
    }
}
