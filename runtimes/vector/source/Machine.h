#pragma once
// The machine that the stand-in library serves: its version, its channels in order with
// the licences each holds, its error texts and the calls that are to fail.

#include "VectorInterface.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ZarvelVector {

struct Channel {
    std::string name; // 1 to 32 bytes
    uint8_t hardwareType = 0;
    uint8_t number = 0; // channel number on its device
    uint64_t mask = 0;
    uint32_t driverVersion = 0;
    uint32_t serialNumber = 0;
    uint32_t articleNumber = 0;
    std::set<uint16_t> licenses;            // indexes of the licences it holds
    std::optional<VxStatus> licenseFailure; // a licence query whose mask holds this channel fails
};

struct Machine {
    uint32_t libraryVersion = VX_VERSION(1, 0, 0);
    std::map<VxStatus, std::string> errorTexts;   // texts that replace the built-in ones
    std::map<uint16_t, std::string> licenseNames; // every licence that a channel holds, by index
    std::optional<VxStatus> openFailure;
    std::optional<VxStatus> configFailure;
    std::optional<VxStatus> closeFailure;
    std::vector<Channel> channels;
};

} // namespace ZarvelVector
