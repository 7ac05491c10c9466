// The licence records of one container: asked of the server at every local address.

#include "AccessHandle.h"
#include "Corbly.h"
#include "HostInfo.h"
#include "StringTools.h"

#include <algorithm>
#include <cstring>

namespace Zarvel {

using ZarvelCorelib::ParamStream;
using ZarvelCorelib::StringTools::toString;

// Opens the server at each address, reads its cluster records and prints those that belong to the
// given container. For each match it sets sameFirm_ and clears productItemText_, calls
// listFirmItem, which uses the first and fills the second, and then completes the record's line.
// An address that fails is skipped and the others are still asked. Just a failed server access
// turns the result to false; failed queries are logged and leave it true.
bool corbly::networkDemo(CmBoxRecord record, int index) {
    bool ok = true;
    appLogger_.debug("corbly::networkDemo: ** Starting networkDemo **");
    appLogger_.debug("corbly::networkDemo:   * Listing of all available servers with one call *");

    for (const std::string& address : ZarvelCorelib::HostInfo::getIpAddresses()) {
        appLogger_.debug("corbly::networkDemo: Found ip: %", ParamStream::of(address));
        CmAccessBlock block = accessBlock(CM_CONTROL_SUBSYSTEM);
        // At most CM_SERVER_NAME_SIZE - 1 bytes are copied, so the last byte of the field stays as
        // accessBlock left it and a longer name is cut.
        std::memcpy(block.serverName, address.data(),
                    std::min<std::size_t>(address.size(), CM_SERVER_NAME_SIZE - 1));
        AccessHandle server(runtime_, CM_CONTROL_SUBSYSTEM, block);
        if (!server) {
            appLogger_.error("corbly::networkDemo: Error % in CmAccess2().",
                             ParamStream::of(runtime_.lastError()));
            ok = false;
            continue;
        }

        const int size = runtime_.getInfo(server.get(), CM_INFO_CLUSTER, nullptr, 0);
        // A server without records ends here as well and is logged, with error 0.
        if (size <= 0) {
            appLogger_.error("corbly::networkDemo: Error % in CmGetInfo(CM_GEI_NETINFO_CLUSTER)",
                             ParamStream::of(runtime_.lastError()));
            continue;
        }

        const int userSize = runtime_.getInfo(server.get(), CM_INFO_USERS, nullptr, 0);
        // No users is an ordinary state: a size of 0 with no error set is passed over in silence.
        // A failure here does not keep the cluster records from being read.
        if (userSize <= 0) {
            const int error = runtime_.lastError();
            if (error != 0)
                appLogger_.error("corbly::networkDemo: Error % in CmGetInfo(CM_GEI_NETINFO_USER)",
                                 ParamStream::of(error));
        } else {
            // Fetched as the runtime expects; nothing of them is used.
            std::vector<CmUserRecord> users(static_cast<std::size_t>(userSize) / sizeof(CmUserRecord));
            runtime_.getInfo(server.get(), CM_INFO_USERS, users.data(),
                             static_cast<uint32_t>(users.size() * sizeof(CmUserRecord)));
        }

        std::vector<CmClusterRecord> records(static_cast<std::size_t>(size) / sizeof(CmClusterRecord));
        const int delivered =
            runtime_.getInfo(server.get(), CM_INFO_CLUSTER, records.data(),
                             static_cast<uint32_t>(records.size() * sizeof(CmClusterRecord)));
        // No skip is needed after the log entry: with nothing delivered the vector is cut to zero
        // records and the loop below does not run.
        if (delivered <= 0) {
            appLogger_.error("corbly::networkDemo: Error % in CmGetInfo(CM_GEI_NETINFO_CLUSTER)",
                             ParamStream::of(runtime_.lastError()));
        }
        // Only the records the runtime delivered.
        records.resize(std::min(records.size(),
                                static_cast<std::size_t>(std::max(delivered, 0)) / sizeof(CmClusterRecord)));

        // Starts again for each address, so a firm already printed for one address gets its "FC="
        // and name again at the next. A first match with firm code 0 equals the start value and is
        // printed without them.
        uint32_t previousFirm = 0;
        for (const CmClusterRecord& cluster : records) {
            appLogger_.debug("corbly::networkDemo: FC: %, PC: %, FeatureMap: %, Licenses: %",
                             ParamStream::of(toString(cluster.firmCode), toString(cluster.productCode),
                                             toString(cluster.featureMap), toString(cluster.licenceTotal)));
            // Skipped records do not touch previousFirm. If firm 7 matches, then another
            // container's firm 9 follows, then firm 7 matches again, "FC=7" is printed once.
            if (cluster.serialNumber != record.serialNumber || cluster.boxMask != record.boxMask)
                continue;
            if (cluster.firmCode != previousFirm) {
                printDump("FC=%lu; ", static_cast<unsigned long>(cluster.firmCode));
                sameFirm_ = false;
            } else {
                sameFirm_ = true;
            }
            previousFirm = cluster.firmCode;
            // The text printed for a record is the one read for it, or none.
            productItemText_.clear();
            // The result is left aside on purpose of the dump's shape: the record's line is
            // completed in either case, with an empty text when none was read.
            listFirmItem(cluster.firmCode, index, cluster.productCode, cluster.itemReference);
            printDump("PC=%lu; ", static_cast<unsigned long>(cluster.productCode));
            printDump("used=%u; ", static_cast<unsigned>(cluster.licencesInUse));
            printDump("total=%u; ", static_cast<unsigned>(cluster.licenceTotal));
            printDump("ProductItemText=%s\n", productItemText_.c_str());
        }
    }

    if (ok)
        appLogger_.debug("corbly::networkDemo: ** networkDemo finished without errors **");
    return ok;
}

} // namespace Zarvel
