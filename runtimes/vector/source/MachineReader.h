#pragma once
// Reads the text description of a machine (the format is described in runtimes/README.md).

#include "DescriptionFile.h"
#include "Machine.h"

#include <set>
#include <string>

namespace ZarvelVector {

class MachineReader {
public:
    using Read_Malformed = ZarvelStandIn::DescriptionFile::Read_Malformed;

    // Fills machine statement by statement.
    explicit MachineReader(Machine& machine) : machine_(machine) {}

    // One statement of the description; throws Read_Malformed.
    void readStatement(const std::string& keyword, const std::string& rest);

private:
    void readChannel(const std::string& name);
    // A statement that sets one field of the channel above.
    void readChannelField(const std::string& keyword, const std::string& rest);
    void readLicense(const std::string& rest);
    void readError(const std::string& rest);
    void readFailure(const std::string& rest);
    Channel& currentChannel(const std::string& statement);
    static void setFailure(std::optional<VxStatus>& failure, const std::string& call,
                           const std::string& word);

    Machine& machine_;
    bool libraryVersionGiven_ = false;
    std::set<std::string> channelFieldsGiven_; // the fields given for the channel above
};

} // namespace ZarvelVector
