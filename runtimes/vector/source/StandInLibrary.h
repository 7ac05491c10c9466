#pragma once
// The stand-in Vector XL driver library: answers the calls of the C interface from a
// Machine. A library whose machine description could not be read is unusable: it cannot
// be opened. Configuration and licence queries need an open driver.

#include "Machine.h"

#include <map>
#include <string>

namespace ZarvelVector {

// Statuses of the stand-in itself (a description may give any status to a failure).
enum StandInStatus : VxStatus {
    StatusUnusable = 1,        // the machine description could not be read
    StatusInvalidArgument = 2, // an argument that the interface does not define
    StatusNotOpen = 3,         // the driver has not been opened
};

class StandInLibrary {
public:
    // The process-wide library, built on first use from the description file named by
    // ZARVEL_SIM_VECTOR (an empty machine when it is unset or empty). A description that
    // cannot be read is reported on standard error once.
    static StandInLibrary& instance();

    explicit StandInLibrary(Machine machine) : machine_(std::move(machine)), usable_(true) {}
    StandInLibrary() : usable_(false) {}

    VxStatus openDriver();
    VxStatus getDriverConfig(XLdriverConfig* config) const;
    // Answers for the channels whose mask shares a bit with channelMask: a licence is
    // available when one of them holds it.
    VxStatus getLicenseInfo(uint64_t channelMask, XLlicenseInfo* licenses, uint32_t count) const;
    const char* errorString(VxStatus status);
    VxStatus closeDriver();

private:
    static StandInLibrary fromEnvironment();

    Machine machine_;
    bool usable_;
    bool open_ = false;
    std::map<VxStatus, std::string> composedTexts_; // texts made for statuses without one
};

} // namespace ZarvelVector
