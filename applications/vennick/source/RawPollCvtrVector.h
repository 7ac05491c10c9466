#pragma once
// Converter of one raw data log holding a Vector dump into vennick's node tree.
//
// Each source file becomes one file node under the root "VECTOR" with the children "meta"
// (the raw log's header values), "dll" (the driver library's "version" and "channels")
// and "dongles", which holds one node per device line ("0", "1", ... in line order) with
// the device's fields as attributes and, below it, one node per licence, named by the
// licence and holding its "index".
//
// The dump is read line by line through a small state machine: a line is classified by
// its first key-value pair ("dll" and "channels": the library line, "serial": a device
// line); "#", error and exit-code lines are passed over. A device line that is cut (no
// "license" field) leaves an empty device node and a warning. All node work goes through
// the one root handle, which stands on the file node between the steps.

#include "DataLog.h"
#include "DumpKinds.h"
#include "IDataConverter.h"
#include "KeywordParser.h"
#include "Logger.h"
#include "PendingAttributes.h"

#include <memory>
#include <string>
#include <string_view>

namespace Zarvel {

class KeyValueReader;

class RawPollCvtrVector : public IDataConverter {
public:
    // The attributes of the tree's nodes, numbered once: a device's in the order of a
    // device line, the driver library's version and channels, and a licence's index.
    static const Node::AttributeName deviceAttributes[5];
    static const Node::AttributeName dllAttributes[2];
    static const Node::AttributeName indexAttribute;

    RawPollCvtrVector();
    ~RawPollCvtrVector() override;

    // Converts the file named by the source path (IDataConverter::convertSource): the
    // reader's error when it cannot be opened, OpenSource_NotDataLog when it is no data log,
    // DumpKinds::Convert_OtherKind once it is read when it is no Vector dump. Other errors
    // leave it with the nodes added before in the tree.
    void parse() override;

private:
    // The states of the conversion of one file.
    enum State {
        SetMainDetails = 2,
        SetMeta = 3,
        ClassifyLine = 4,
        DllLine = 5,
        DeviceLine = 6,
        LicenceFields = 7,
        // The end of the data: the conversion of the file is done.
        DataEnd = 8
    };

    // Runs the states to the end of the data (IDataConverter::convertSource takes its
    // errors); true.
    bool readStates(ZarvelCorelib::DataLog& reader);
    void setMainDetails();
    // Reads the next line and answers the state that handles it.
    State classifyLine(ZarvelCorelib::DataLog& reader);
    // Logs the end of the data and moves the handle to the root; DataEnd.
    State dataEnded(ZarvelCorelib::DataLog& reader);
    // The reader of the next file, as a new reader starts out.
    ZarvelCorelib::DataLog& newReader();
    // The reader's line without the carriage return of a CR LF line end, which is part of
    // no value.
    static std::string_view lineText(const ZarvelCorelib::DataLog& reader);
    void getDLL(std::string_view line);
    // Adds the device node and its attributes; LicenceFields when the line holds licences
    // (the handle then stands on the device node), else ClassifyLine.
    State getUsageDetails(std::string_view line);
    void getLicenseDetails(std::string_view line);
    // DllLine, keeping the classifying pair for getDLL when its text (the line trimmed) is the line
    // text itself and no flood entries are written.
    State keepDllPair(const KeyValueReader& pairs, std::string_view text);
    // The DLL line's first key and its value: the kept pair, or the line parsed again.
    std::string_view dllPair(std::string_view line, std::string& value);
    // One licence value: "<name> (<index>)" or "<...>"; false for any other form.
    static bool splitLicence(std::string_view value, std::string& name, std::string_view& index);

    ZarvelCorelib::Logger vectorLogger_;
    std::unique_ptr<ZarvelCorelib::DataLog> reader_;
    const KeywordTable lineKeywords_;
    const KeywordTable licenceKeywords_;
    const KeywordTable deviceKeywords_;
    // The name of the licence being added, kept to reuse its storage.
    std::string licenceName_;
    // The pair of the DLL line last classified, while it is kept for getDLL: copies, since
    // a pair the parser found lives only as long as the classifying reader.
    bool keptDllPair_ = false;
    std::string keptKey_;
    std::string keptValue_;
    // The DLL line's first key when it is parsed again.
    std::string parsedKey_;
};

} // namespace Zarvel
