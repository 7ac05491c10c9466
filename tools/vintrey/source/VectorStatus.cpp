#include "VectorStatus.h"

#include "DumperOptions.h"
#include "StandardOutput.h"

#include <algorithm>
#include <cstring>
#include <memory>

using ZarvelPlatform::printOutput;

namespace {

// The library's text for a status.
const char* errorText(const VectorLibrary& library, VxStatus status) {
    const char* text = library.getErrorString(status);
    return text != nullptr ? text : "";
}

// After a failed call: the error line (the lead and the library's text), and the end of
// the run with the status.
RunResult failure(const VectorLibrary& library, const char* lead, VxStatus status) {
    printOutput("%s%s\n", lead, errorText(library, status));
    return runtimeFailure(status);
}

// The fields of a device that its first channel gives.
void printDevice(const XLchannelRecord& channel) {
    printOutput("serial=%06u-%06u; ", static_cast<unsigned>(channel.articleNumber),
                static_cast<unsigned>(channel.serialNumber));
    printOutput("hardware_type=%u; ", static_cast<unsigned>(channel.hardwareType));
    // The name is read within its field, whether or not the library ended it with a zero.
    printOutput("hardware_name=%.*s; ", static_cast<int>(strnlen(channel.name, VX_CHANNEL_NAME_SIZE)),
                channel.name);
    uint32_t driver = channel.driverVersion;
    printOutput("driver=%u.%u.%u; ", VX_VERSION_MAJOR(driver), VX_VERSION_MINOR(driver),
                VX_VERSION_BUILD(driver));
}

void printLicenses(const XLlicenseInfo* licenses) {
    bool any = false;
    for (unsigned index = 0; index < VX_LICENSE_RECORDS; ++index) {
        const XLlicenseInfo& license = licenses[index];
        if (license.available == 0)
            continue;
        printOutput("license=%.*s (0x%03x); ", static_cast<int>(strnlen(license.name, VX_LICENSE_NAME_SIZE)),
                    license.name, index);
        any = true;
    }
    if (!any)
        printOutput("license=<none>; ");
}

} // namespace

RunResult printVintreyus(const VectorLibrary& library) {
    VxStatus empty = withExitCodeWhenEmpty->count > 0 ? VintreyExitEmpty : 0;
    uint64_t channelMask = 0;

    VxStatus status = library.openDriver();
    if (status != VX_SUCCESS)
        return failure(library, "# ERROR: ", status);
    auto config = std::make_unique<XLdriverConfig>();
    status = library.getDriverConfig(config.get());
    if (status != VX_SUCCESS)
        return failure(library, "# ERROR: ", status);

    uint32_t dll = config->dllVersion;
    printOutput("# dll=%u.%u.%u\n", VX_VERSION_MAJOR(dll), VX_VERSION_MINOR(dll), VX_VERSION_BUILD(dll));
    uint32_t count = config->channelCount;
    printOutput("# channels=%u\n", static_cast<unsigned>(count));
    if (count == 0)
        return RunResult{empty};

    // The configuration holds 64 channel records, whatever count the library reports.
    uint32_t records = std::min<uint32_t>(count, VX_MAX_CHANNELS);
    auto licenses = std::make_unique<XLlicenseInfo[]>(VX_LICENSE_RECORDS);
    for (uint32_t i = 0; i < records; ++i) {
        const XLchannelRecord& channel = config->channels[i];
        channelMask |= channel.channelMask;
        if (channel.hardwareType == VX_HARDWARE_TYPE_VIRTUAL)
            continue;
        empty = 0;
        if (channel.channelNumber == 0)
            printDevice(channel);
        bool lastOfDevice = i + 1 == records || config->channels[i + 1].channelNumber == 0;
        if (!lastOfDevice)
            continue;
        printOutput("channels=%d; ", channel.channelNumber + 1);
        status = library.getLicenseInfo(channelMask, licenses.get(), VX_LICENSE_RECORDS);
        if (status != VX_SUCCESS)
            return failure(library, "# Error: ", status);
        printLicenses(licenses.get());
        printOutput("\n");
        // The next device's query covers only the channels listed after this one.
        channelMask = 0;
    }

    status = library.closeDriver();
    if (status != VX_SUCCESS)
        printOutput("%s\n", errorText(library, status));
    return RunResult{static_cast<VxStatus>(status | empty), status != VX_SUCCESS};
}
