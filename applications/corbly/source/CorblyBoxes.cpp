// The container list: every container the runtime sees, kept for the rest of the run.

#include "AccessHandle.h"
#include "Corbly.h"

namespace Zarvel {

using ZarvelCorelib::ParamStream;

// Asks the runtime for its containers twice: a call without a buffer gives the number for
// boxCount_, and a second one fills boxList_, sized from it. A machine with no container gives 0
// and is a success, so loadBoxList fails just on -1. The walk in getInformationDemo reads both
// members and needs the list loaded first.
bool corbly::loadBoxList() {
    return GetBoxList(CM_CONTROL_NONE) >= 0;
}

int corbly::GetBoxList(uint32_t control) {
    AccessHandle handle(runtime_, control, accessBlock(CM_CONTROL_SUBSYSTEM));
    if (!handle) {
        appLogger_.error("Error in CmAccess: %", ParamStream::of(runtime_.lastError()));
        return -1;
    }

    const int count = runtime_.getBoxes(handle.get(), CM_BOXES_ALL_PORTS, nullptr, 0);
    boxList_.clear();
    boxCount_ = count > 0 ? count : 0;
    if (count <= 0) {
        const int error = runtime_.lastError();
        // A count of 0 is a failure too, unless the last error says that there is no container.
        if (count == 0 && error == static_cast<int>(CM_ERROR_NO_CONTAINER))
            return 0;
        appLogger_.error("Error in CmGetBoxes: %", ParamStream::of(error));
        return -1;
    }

    boxList_.assign(static_cast<std::size_t>(count), CmBoxRecord());
    const int delivered =
        runtime_.getBoxes(handle.get(), CM_BOXES_ALL_PORTS, boxList_.data(), static_cast<uint32_t>(count));
    if (delivered < 1) {
        appLogger_.error("Error in CmGetBoxes: %", ParamStream::of(runtime_.lastError()));
        return -1;
    }
    return delivered;
}

} // namespace Zarvel
