/*
 * Pairs dump texts with the output expected from them, so a change to an entry in twoBoxes needs
 * the same change in twoBoxesRows, and a change to the version lines of dump needs one in hostKey.
 * The texts are built during static initialization, in no fixed order relative to other source
 * files, so globals elsewhere must not read them while they are being initialized themselves.
 */
#include "WibuKeyFixtures.h"

namespace MoltrapTest {

// Nine host columns, four for time and box, eight for the entry; the comma runs in twoBoxesRows
// depend on these counts.
const std::string csvHeader =
    "Hostname,OS,Timezone,DLL Version,DLL Date,DLL Build,Driver Version,Driver Date,Driver Build,"
    "Time,Port,Serial,Hardware Version,"
    "Usage ID,Type,Firmcode,Usercode,Additional Data 2,Additional Data 1,Limit Entry,Expiration Date\n";

const std::string twoBoxes = dump("port=LPT1; serial=10-1234567; hardware_version=4; "
                                  "standard_firmcode_usercode[0]=10:13; \n"
                                  "standard_firmcode_usercode[1]=10:14; additional_limit_entry[1]=25; \n"
                                  "standard_firmcode_usercode[2]=10:15; expiration_date[2]=15.07.2024; \n"
                                  "port=LPT1; serial=10-1234568; hardware_version=4; "
                                  "master_firmcode_usercode[0]=42:7; \n"
                                  "userdata[1]=5678:1234; \n"
                                  "userdata[2]=100:99; additional_data[2]=100-99; \n");

// The same bytes as dump(""), written out, so its version lines have to follow those in dump.
const std::string noBoxes = "# dll=Version 6.30 of 2023-Nov-07 (Build 3045)\n"
                            "# driver=Version 6.31 of 2024-Jan-09 (Build 3046)\n#\n# exitcode=0\n";

// The firm code is the box number and the user code the entry number, which keeps entries
// distinct: box 3, entry 4 reads "standard_firmcode_usercode[4]=3:4". Zero boxes give the text of
// noBoxes.
std::string manyEntries(int boxes) {
    std::string lines;
    for (int box = 0; box < boxes; ++box) {
        lines += "port=USB; serial=1-" + std::to_string(box) + "; hardware_version=2; ";
        for (int entry = 0; entry < 10; ++entry)
            lines += "standard_firmcode_usercode[" + std::to_string(entry) + "]=" + std::to_string(box) +
                     ":" + std::to_string(entry) + "; \n";
    }
    return dump(lines);
}

// Nine values but eight commas: the caller adds the ninth before the time.
std::string hostKey(const std::string& host) {
    // Version 6.30 of 2023-Nov-07 (Build 3045): the day keeps its zero, the month is a number.
    return host + ",Linux 6.1,+01:00,6.30,2023-11-07,3045,6.31,2024-1-09,3046";
}

std::string twoBoxesRows(bool sameHost, long long unixSeconds, const std::string& host) {
    const std::string time = std::to_string(unixSeconds);
    const std::string sameBox(13, ',');
    // Only the first row depends on sameHost; the second box follows rows of its own host, so it
    // starts with nine commas either way but repeats the time. Expiration dates lose the month's
    // zero: 15.07.2024 becomes 2024-7-15.
    return (sameHost ? std::string(9, ',') : hostKey(host) + ",") + time +
           ",LPT1,10-1234567,4,0,standard_firmcode_usercode,10,13,,,,\n" + sameBox +
           "1,standard_firmcode_usercode,10,14,,,25,\n" + sameBox +
           "2,standard_firmcode_usercode,10,15,,,,2024-7-15\n" + std::string(9, ',') + time +
           ",LPT1,10-1234568,4,0,master_firmcode_usercode,42,7,,,,\n" + sameBox +
           "1,userdata,5678,1234,,,,\n" + sameBox + "2,userdata,100,99,100,99,,\n";
}

// The order must match the fields of the expected data-log rows; there are no host columns here.
const std::vector<std::string> dataLogColumns = {"time:time",
                                                 "dongletype:string",
                                                 "port:string",
                                                 "serialnumber:string",
                                                 "product_version:string",
                                                 "usageid:string",
                                                 "type:string",
                                                 "firmcode:string",
                                                 "usercode:string",
                                                 "additionaldata2:string",
                                                 "additionaldata1:string",
                                                 "limitentry:string",
                                                 "expirationdate:string"};

} // namespace MoltrapTest
