#include "StandInLibrary.h"

#include "MachineReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZarvelVector {
namespace {

const char* const DescriptionVariable = "ZARVEL_SIM_VECTOR";

const char* builtInText(VxStatus status) {
    switch (status) {
    case VX_SUCCESS:
        return "No error";
    case StatusUnusable:
        return "The machine description is not usable";
    case StatusInvalidArgument:
        return "Invalid argument";
    case StatusNotOpen:
        return "The driver is not open";
    default:
        return nullptr;
    }
}

} // namespace

StandInLibrary& StandInLibrary::instance() {
    static StandInLibrary library = fromEnvironment();
    return library;
}

StandInLibrary StandInLibrary::fromEnvironment() {
    auto machine = ZarvelStandIn::DescriptionFile::readMachine<Machine, MachineReader>(DescriptionVariable,
                                                                                       VX_LIBRARY_NAME);
    return machine ? StandInLibrary(std::move(*machine)) : StandInLibrary();
}

VxStatus StandInLibrary::openDriver() {
    if (!usable_)
        return StatusUnusable;
    if (machine_.openFailure)
        return *machine_.openFailure;
    open_ = true;
    return VX_SUCCESS;
}

VxStatus StandInLibrary::getDriverConfig(XLdriverConfig* config) const {
    if (config == nullptr)
        return StatusInvalidArgument;
    if (!open_)
        return StatusNotOpen;
    if (machine_.configFailure)
        return *machine_.configFailure;
    std::memset(config, 0, sizeof(XLdriverConfig));
    config->dllVersion = machine_.libraryVersion;
    config->channelCount = static_cast<uint32_t>(machine_.channels.size());
    std::size_t shown = std::min<std::size_t>(machine_.channels.size(), VX_MAX_CHANNELS);
    for (std::size_t i = 0; i < shown; ++i) {
        const Channel& channel = machine_.channels[i];
        XLchannelRecord& record = config->channels[i];
        // A name of the field's full size is left without terminating zero.
        std::memcpy(record.name, channel.name.data(), channel.name.size());
        record.hardwareType = channel.hardwareType;
        record.channelNumber = channel.number;
        record.channelMask = channel.mask;
        record.driverVersion = channel.driverVersion;
        record.serialNumber = channel.serialNumber;
        record.articleNumber = channel.articleNumber;
    }
    return VX_SUCCESS;
}

VxStatus StandInLibrary::getLicenseInfo(uint64_t channelMask, XLlicenseInfo* licenses, uint32_t count) const {
    if (licenses == nullptr || count > VX_LICENSE_RECORDS)
        return StatusInvalidArgument;
    if (!open_)
        return StatusNotOpen;
    std::vector<const Channel*> asked;
    for (const Channel& channel : machine_.channels) {
        if ((channel.mask & channelMask) == 0)
            continue;
        if (channel.licenseFailure)
            return *channel.licenseFailure;
        asked.push_back(&channel);
    }
    std::memset(licenses, 0, sizeof(XLlicenseInfo) * count);
    // Every licence of the machine is named; only those of the asked channels are available.
    for (const auto& [index, name] : machine_.licenseNames) {
        if (index >= count)
            break;
        std::memcpy(licenses[index].name, name.data(), name.size());
        licenses[index].available =
            std::any_of(asked.begin(), asked.end(),
                        [index = index](const Channel* c) { return c->licenses.count(index) > 0; });
    }
    return VX_SUCCESS;
}

const char* StandInLibrary::errorString(VxStatus status) {
    auto given = machine_.errorTexts.find(status);
    if (given != machine_.errorTexts.end())
        return given->second.c_str();
    if (const char* text = builtInText(status))
        return text;
    auto composed = composedTexts_.emplace(status, "Error " + std::to_string(status)).first;
    return composed->second.c_str();
}

VxStatus StandInLibrary::closeDriver() {
    if (!open_)
        return StatusNotOpen;
    open_ = false;
    if (machine_.closeFailure)
        return *machine_.closeFailure;
    return VX_SUCCESS;
}

} // namespace ZarvelVector
