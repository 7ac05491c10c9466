// The runtime's version and every container of the list, with its licence records.

#include "AccessHandle.h"
#include "Corbly.h"
#include "StringTools.h"

#include <cstring>

namespace Zarvel {

using ZarvelCorelib::ParamStream;
using ZarvelCorelib::StringTools::toString;

// Prints the version line, then walks boxList_ in order: it opens each container, reads its
// record, prints the serial line and hands the record to networkDemo. The list must have been
// loaded before, since boxCount_ bounds the walk. A failure in networkDemo is logged there and
// does not change the result here. The flag firstAccessFailed_ keeps an unreachable runtime apart
// from the other reasons for returning false.
bool corbly::getInformationDemo() {
    bool ok = true;
    appLogger_.info("corbly::getInformationDemo: ** Starting GetInformationDemo **");

    AccessHandle subsystem(runtime_, CM_CONTROL_NONE, accessBlock(CM_CONTROL_SUBSYSTEM));
    if (!subsystem) {
        appLogger_.error("corbly::getInformationDemo: Error % in CmAccess2().",
                         ParamStream::of(runtime_.lastError()));
        firstAccessFailed_ = true;
        return false;
    }

    appLogger_.debug("corbly::getInformationDemo: * Get information about local subsystem *");
    CmVersionRecord version;
    std::memset(&version, 0, sizeof version);
    // A result of 0 means failure. The containers are still walked after it, so the dump then
    // starts with a serial line instead of the version.
    if (runtime_.getInfo(subsystem.get(), CM_INFO_VERSION, &version, sizeof version) == 0) {
        appLogger_.error("corbly::getInformationDemo: Error % in CmGetInfo(CM_GEI_VERSION).",
                         ParamStream::of(runtime_.lastError()));
        ok = false;
    } else {
        printDump("# codemeter=Version %d.%d of %04d-%02d-%02d (Build %d)\n", version.version,
                  version.subversion, version.year, version.month, version.day, version.build);
        if (appLogger_.isDebugEnabled())
            appLogger_.debug(
                "corbly::getInformationDemo: The version of CodeMeter is %.% (Build %, Count %) of %.",
                ParamStream::of(int(version.version), int(version.subversion), int(version.build),
                                int(version.count),
                                printfText("%04d-%02d-%02d", version.year, version.month, version.day)));
    }
    // Given back here, so that the subsystem handle is not held during the walk over containers
    // and servers.
    subsystem.release();
    // boxCount_ is also 0 after a container count that failed, so this text appears then too. It
    // ends without a line break.
    if (boxCount_ == 0)
        printDump("Result: 0 CmContainer(s) listed.");

    appLogger_.debug("corbly::getInformationDemo: * Get CmContainer specific data *");
    for (int i = 0; i < boxCount_; ++i) {
        const CmBoxRecord& listed = boxList_[static_cast<std::size_t>(i)];
        AccessHandle container(runtime_, CM_CONTROL_NONE, accessBlock(CM_CONTROL_NONE, &listed));
        // Unlike a record that cannot be read, a container that cannot be opened ends the walk,
        // and the containers after it in the list are not visited.
        if (!container) {
            appLogger_.error("corbly::getInformationDemo: Error % in CmAccess2().",
                             ParamStream::of(runtime_.lastError()));
            return false;
        }
        CmBoxRecord record;
        std::memset(&record, 0, sizeof record);
        if (runtime_.getInfo(container.get(), CM_INFO_BOX, &record, sizeof record) == 0) {
            appLogger_.error("corbly::getInformationDemo: Error % in CmGetInfo(CM_GEI_BOXINFO).",
                             ParamStream::of(runtime_.lastError()));
            ok = false;
            // Without its serial line, records printed for the container would read as the
            // previous container's: none are looked for.
            continue;
        }
        printDump("serial=%u-%u; ", static_cast<unsigned>(record.boxMask),
                  static_cast<unsigned>(record.serialNumber));
        printDump("hardware_version=%d.%d;\n", record.hardwareMajor, record.hardwareMinor);
        appLogger_.debug("corbly::getInformationDemo: * The found CmContainer has serial number %-%, the "
                         "hardware version is %.%.",
                         ParamStream::of(int(record.boxMask), toString(record.serialNumber),
                                         int(record.hardwareMajor), int(record.hardwareMinor)));
        // The record just read selects the matching licence records, while i leads listFirmItem to
        // the same container in boxList_.
        networkDemo(record, i);
    }

    if (ok)
        appLogger_.debug("corbly::getInformationDemo: ** InformationDemo finished without errors **");
    return ok;
}

} // namespace Zarvel
