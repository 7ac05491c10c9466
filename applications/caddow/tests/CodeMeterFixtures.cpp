/*
 * Builds the dump texts that tests hand to caddow and spells out the CSV lines and data-log
 * columns expected back. Input and expectation are separate literals that must agree: the build,
 * date and version in the dump's first line come back in hostKey, and the products of
 * twoContainers come back in twoContainersRows. A change to one side needs the same change to the
 * other.
 */
#include "CodeMeterFixtures.h"

namespace CaddowTest {

// Fifteen columns: six for the host, then time, serial number and container version, two for the
// firm and four for the product.
const std::string csvHeader =
    "Host,OS,Timezone,Build,Date of Build,Version,Time,Serial Number,Container Version,"
    "Firm Code,Firm Name,Product Code,Product Item Text,Total Licenses,Used Licenses\n";

const std::string twoContainers = dump("serial=3-2000123; hardware_version=1.18;\n"
                                       "FC=100001; firmname=Example Firm;\n"
                                       "PC=11; used=0; total=5; ProductItemText=Product One\n"
                                       "CheckoutTime=2016-01-20 08:15:00 (UTC)PC=12; used=1; total=1; "
                                       "ProductItemText=Product Two\n"
                                       "FC=100002; firmname=Second Firm;\n"
                                       "PC=21; used=2; total=10; ProductItemText=Suite >= 2.0\n"
                                       "serial=3-2000124; hardware_version=2.01;\n"
                                       "FC=100001; firmname=Example Firm;\n"
                                       "PC=11; used=3; total=4; ProductItemText=Product One\n");

const std::string noContainers = "# codemeter=Version 6.10 of 2015-12-03 (Build 1867)\n"
                                 "Result: 0 CmContainer(s) listed.";

// The lines are appended as they are, so the caller supplies every line end.
std::string dump(const std::string& lines) {
    return "# codemeter=Version 6.10 of 2015-12-03 (Build 1867)\n" + lines;
}

// Ends without a comma or line end: a CSV row adds "," and the status file adds "\n".
std::string hostKey(const std::string& host) {
    return host + ",Linux 6.1,+01:00,1867,2015-12-03,6.10";
}

// Leading commas stand for columns equal to the row above: 6 for the same host, 9 for a new firm
// in the same container, 11 for a further product of the same firm. The dump gives used before
// total, the row total before used, so "used=0; total=5" ends as "5,0".
std::string twoContainersRows(bool sameHost, long long unixSeconds, const std::string& host) {
    const std::string time = std::to_string(unixSeconds);
    return (sameHost ? std::string(6, ',') : hostKey(host) + ",") + time +
           ",3-2000123,1.18,100001,Example Firm,11,Product One,5,0\n" + std::string(11, ',') +
           "12,Product Two,1,1\n" + std::string(9, ',') + "100002,Second Firm,21,Suite,10,2\n" +
           std::string(6, ',') + time + ",3-2000124,2.01,100001,Example Firm,11,Product One,4,3\n";
}

const std::vector<std::string> dataLogColumns = {"time:time",
                                                 "dongletype:string",
                                                 "serialnumber:string",
                                                 "product_version:string",
                                                 "firmname:string",
                                                 "firmcode:string",
                                                 "productcode:string",
                                                 "productitemtext:string",
                                                 "minimal_version:string",
                                                 "licenses:int32",
                                                 "used_licenses:int32"};

} // namespace CaddowTest
