/*
 * Builds the dump texts fed to vennick and holds the column layouts its output is compared with. A
 * test passes the lines from device() through dump() and compares the result with csvHeader and
 * mainValues(), or through expectDataLogs() with dataLogColumns. The two builders use only
 * literals and their arguments, so globals of other files may call them while they are
 * initialized.
 */
#include "VectorFixtures.h"

namespace VennickTest {

// Fourteen columns: a further licence of the same device leaves the first twelve empty, so its row
// starts with twelve commas.
const std::string csvHeader = "Host,Domain,OS,Timezone,DLL_Version,Channels,"
                              "Time,Serial,Hardware_Type,Hardware_Name,Driver,Dongle_Channels,License_Name,"
                              "License_Index\n";

const std::vector<std::string> dataLogColumns = {"time:time",
                                                 "dongletype:string",
                                                 "serialnumber:string",
                                                 "hardware_type:string",
                                                 "hardware_name:string",
                                                 "driver_version:string",
                                                 "dongle_channels:string",
                                                 "license_name:string",
                                                 "license_index:string"};

void expectDataLogs(const Sandbox& sandbox, const std::string& directory,
                    const std::vector<ExpectedDataLog>& logs) {
    ZarvelTest::expectDataLogs(sandbox, directory, "Zarvel-Vennick", dataLogColumns, logs);
}

std::string dump(const std::string& deviceLines) {
    // The closing "#" follows the device lines directly, so these must end with their own line
    // end, as those from device() do.
    return "# dll=8.2.46\n# channels=4\n" + deviceLines + "#\n# exitcode=0\n";
}

std::string device(const std::string& serial, const std::vector<std::string>& licences,
                   const std::string& name) {
    std::string line =
        "serial=" + serial + "; hardware_type=55; hardware_name=" + name + "; driver=8.2.40; channels=2; ";
    if (licences.empty())
        return line + "# Error: licence query failed\n";
    // One licence "L1 (0x001)" ends the line with "channels=2; license=L1 (0x001); ".
    for (const std::string& licence : licences)
        line += "license=" + licence + "; ";
    return line + "\n";
}

std::string mainValues(const std::string& host) {
    // The version and the channel count repeat those in dump(); change them together.
    return host + ",example.net,Linux 6.1,+01:00,8.2.46,4,";
}

} // namespace VennickTest
