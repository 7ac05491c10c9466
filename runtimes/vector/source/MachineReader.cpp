#include "MachineReader.h"

#include "DescriptionWords.h"

#include <limits>
#include <vector>

namespace ZarvelVector {

using namespace ZarvelStandIn;

namespace {

// A version written MAJOR.MINOR.BUILD (0-255, 0-255, 0-65535) as the records hold it.
uint32_t version(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(text.substr(start, dot - start));
    parts.push_back(text.substr(start));
    if (parts.size() != 3)
        throw MachineReader::Read_Malformed("version \"" + text + "\" is not <major>.<minor>.<build>");
    return VX_VERSION(number(parts[0], 0xFF), number(parts[1], 0xFF), number(parts[2], 0xFFFF));
}

VxStatus status(const std::string& word) {
    return static_cast<VxStatus>(number(word, std::numeric_limits<VxStatus>::max()));
}

uint32_t word32(const std::string& word) {
    return static_cast<uint32_t>(number(word, std::numeric_limits<uint32_t>::max()));
}

// The single word of a statement.
std::string singleWord(const std::string& keyword, const std::string& rest, const std::string& what) {
    std::vector<std::string> found = words(rest);
    expectWords(found, 1, keyword, what);
    return found[0];
}

} // namespace

void MachineReader::readStatement(const std::string& keyword, const std::string& rest) {
    if (keyword == "dll") {
        if (libraryVersionGiven_)
            throw Read_Malformed("\"dll\" is given twice");
        machine_.libraryVersion = version(singleWord(keyword, rest, "a version <major>.<minor>.<build>"));
        libraryVersionGiven_ = true;
    } else if (keyword == "channel") {
        readChannel(rest);
    } else if (keyword == "type" || keyword == "number" || keyword == "mask" || keyword == "driver" ||
               keyword == "serial" || keyword == "article") {
        readChannelField(keyword, rest);
    } else if (keyword == "license") {
        readLicense(rest);
    } else if (keyword == "error") {
        readError(rest);
    } else if (keyword == "fail") {
        readFailure(rest);
    } else {
        throw Read_Malformed("unknown keyword \"" + keyword + "\"");
    }
}

void MachineReader::readChannel(const std::string& name) {
    if (name.empty())
        throw Read_Malformed("\"channel\" needs a name");
    if (name.size() > VX_CHANNEL_NAME_SIZE)
        throw Read_Malformed("channel name \"" + name + "\" is longer than " +
                             std::to_string(VX_CHANNEL_NAME_SIZE) + " bytes");
    Channel channel;
    channel.name = name;
    // Each of the first 64 channels has a bit of its own unless the description says otherwise.
    std::size_t position = machine_.channels.size();
    channel.mask = position < VX_MAX_CHANNELS ? uint64_t{1} << position : 0;
    machine_.channels.push_back(channel);
    channelFieldsGiven_.clear();
}

Channel& MachineReader::currentChannel(const std::string& statement) {
    if (machine_.channels.empty())
        throw Read_Malformed("\"" + statement + "\" before any \"channel\"");
    return machine_.channels.back();
}

void MachineReader::readChannelField(const std::string& keyword, const std::string& rest) {
    Channel& channel = currentChannel(keyword);
    if (!channelFieldsGiven_.insert(keyword).second)
        throw Read_Malformed("\"" + keyword + "\" is given twice for channel \"" + channel.name + "\"");
    if (keyword == "driver") {
        channel.driverVersion = version(singleWord(keyword, rest, "a version <major>.<minor>.<build>"));
        return;
    }
    const std::string word = singleWord(keyword, rest, "a number");
    if (keyword == "type")
        channel.hardwareType = static_cast<uint8_t>(number(word, 0xFF));
    else if (keyword == "number")
        channel.number = static_cast<uint8_t>(number(word, 0xFF));
    else if (keyword == "mask")
        channel.mask = number(word, std::numeric_limits<uint64_t>::max());
    else if (keyword == "serial")
        channel.serialNumber = word32(word);
    else
        channel.articleNumber = word32(word);
}

void MachineReader::readLicense(const std::string& rest) {
    Channel& channel = currentChannel("license");
    auto [word, name] = splitFirst(rest);
    if (word.empty() || name.empty())
        throw Read_Malformed("\"license\" needs an index and a name");
    if (name.size() > VX_LICENSE_NAME_SIZE)
        throw Read_Malformed("licence name \"" + name + "\" is longer than " +
                             std::to_string(VX_LICENSE_NAME_SIZE) + " bytes");
    auto index = static_cast<uint16_t>(number(word, VX_LICENSE_RECORDS - 1));
    auto known = machine_.licenseNames.emplace(index, name).first;
    if (known->second != name)
        throw Read_Malformed("licence " + word + " is named \"" + known->second + "\" above");
    if (!channel.licenses.insert(index).second)
        throw Read_Malformed("licence " + word + " is given twice for channel \"" + channel.name + "\"");
}

void MachineReader::readError(const std::string& rest) {
    auto [word, text] = splitFirst(rest);
    if (word.empty())
        throw Read_Malformed("\"error\" needs a status and a text");
    if (!machine_.errorTexts.emplace(status(word), text).second)
        throw Read_Malformed("the text of status " + word + " is given twice");
}

void MachineReader::readFailure(const std::string& rest) {
    std::vector<std::string> found = words(rest);
    expectWords(found, 2, "fail", "a call (open, config, license or close) and a status");
    const std::string& call = found[0];
    if (call == "open")
        setFailure(machine_.openFailure, call, found[1]);
    else if (call == "config")
        setFailure(machine_.configFailure, call, found[1]);
    else if (call == "license")
        setFailure(currentChannel("fail license").licenseFailure, call, found[1]);
    else if (call == "close")
        setFailure(machine_.closeFailure, call, found[1]);
    else
        throw Read_Malformed("unknown call \"" + call + "\" (open, config, license or close)");
}

void MachineReader::setFailure(std::optional<VxStatus>& failure, const std::string& call,
                               const std::string& word) {
    if (failure)
        throw Read_Malformed("\"fail " + call + "\" is given twice for the same place");
    VxStatus code = status(word);
    if (code == VX_SUCCESS)
        throw Read_Malformed("a failure needs a status from 1 to 65535, not " + word);
    failure = code;
}

} // namespace ZarvelVector
