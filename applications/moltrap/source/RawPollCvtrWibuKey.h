#pragma once
// Converter of one raw data log holding a WibuKey dump into the program's node tree.
//
// Each source file becomes one file node under the root "WIBUKEY" with the children
// "meta" (the raw log's header values), "dll" and "driver" (version, date and build of
// the runtime library and of the driver) and "wibuboxes", which holds one node per box
// ("0", "1", ... in dump order) with its port, serial and hardware version, and below it
// one node per entry, named by the entry index, with the entry's type, codes and further
// field.
//
// The dump is read line by line through the data-log reader. A box is its "port=" line
// and every following line up to the next box line or empty line, run together; its
// fields are then taken apart with the key-value, keyword and number parsers. All node
// work goes through the one root handle, which every step moves from the root to its
// node and back.

#include "DataLog.h"
#include "DumpKinds.h"
#include "IDataConverter.h"
#include "KeywordParser.h"
#include "Logger.h"
#include "WibuKeyLines.h"

#include <memory>
#include <string>

namespace Zarvel {

class RawPollCvtrWibuKey : public IDataConverter {
public:
    RawPollCvtrWibuKey();
    ~RawPollCvtrWibuKey() override;

    // Converts the file named by the source path (IDataConverter::convertSource); throws on
    // failure, leaving the nodes added before in the tree. A file that is no WibuKey dump
    // (DumpKinds) fails once it is read.
    void parse() override;

private:
    enum LineKind { LineNone, LineDll, LineDriver, LinePort };

    // Sets up the file's nodes and reads its lines to the end of the data.
    bool readLines();
    void initialize();
    LineKind classifyLine(const std::string& line);
    void parseDongleInfo(const std::string& kind, const std::string& line);
    void parseDongleInfoWithParsers(const std::string& kind, const std::string& line);
    void setDongleInfo(const std::string& kind, const WibuKeyLines::DongleLine& dongle);
    void parseEntries();
    bool collectEntryLines(std::string& boxText);
    // Converts one box: read in one pass when it has the usual form and the reading writes
    // no entries, else with the parsers (getEntryDetails, then parseWibuBox). False when
    // the box ends the run of boxes.
    bool convertBox(const std::string& boxText);
    // Whether nothing that the parsers' way writes (info and debug entries, node traces,
    // parser flood entries) is written: only then is a usual line read in one pass.
    bool readsInOnePass() const;
    // Adds the next box node to the file's "wibuboxes" and moves the root handle onto it.
    Node& addBox();
    void getEntryDetails(const std::string& boxText);
    bool parseWibuBox(const std::string& boxText);
    // False, with nothing converted, when the parser's keywords end before the value.
    bool parserUsageInfo(const std::string& key, IParser& parser);
    void parseOtherData(const std::string& key, IParser& parser);
    void parseAdditionalData(const std::string& key, IParser& parser);
    void parseExpiryDate(const std::string& key, IParser& parser);

    // Moves the root handle to the current box (the last one) and to that box's last entry.
    // While no move is traced, the box is reached in one step from the box list as it was
    // when the box was added, which is the list as it is now.
    Node& toCurrentBox();
    Node& toCurrentEntry();
    // The value of the parser's current key: the text up to the next keyword.
    static std::string nextValue(IParser& parser);
    // Debug entry "<step>: Current line found: "<text>" ".
    void logCurrentLine(const char* step, const std::string& text);

    ZarvelCorelib::DataLog reader_;
    ZarvelCorelib::Logger wibuKeyLogger_;
    const KeywordTable lineKeywords_;
    const KeywordTable boxKeywords_;
    const KeywordTable entryKeywords_;
    const KeywordTable expiryKeywords_;
    // The end of the data, reached while a box was being collected: the box is converted
    // first, then the end ends the file.
    std::unique_ptr<ZarvelCorelib::DataLog::Read_EndOfData> pendingEnd_;
    // The file's "wibuboxes" node right after its last box was added; valid while
    // boxesKnown_ (set by the file's first box).
    Node boxes_;
    bool boxesKnown_ = false;
    // The text of the box being converted, kept to reuse its storage.
    std::string boxText_;
    // The box read in one pass, kept to reuse its storage.
    WibuKeyLines::Box box_;
    // The text of the last dongle date read in one pass ("2023-Nov-07") and its attribute.
    std::string dongleDateText_;
    std::string dongleDate_;
};

} // namespace Zarvel
