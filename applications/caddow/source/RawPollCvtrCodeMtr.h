#pragma once
// Converter of one raw data log holding a CodeMeter dump into the program's node tree.
//
// Each source file becomes one file node under the root "CODEMETER" with the children
// "meta" (the raw log's header values), "cmu" (version, date and build of the runtime)
// and "cmcontainers". Each container line of the dump adds a numbered container there,
// each firm line a numbered firm under the current container, and each product line a
// numbered product under the current firm ("0", "1", ... in the order they are added).
//
// The dump is read line by line through a small state machine that waits after every
// step (25 ms; the pace the program keeps towards the collection service). All node work
// goes through the one root handle: a container line leaves it on the new container, a
// firm line on the new firm, and a product line back on its firm, so that the next
// line's nodes are added under it.
//
// A firm line is always put under the current container, whatever line came before it;
// a firm code that runs straight into a product on one line (the firm item had no text)
// gets that product as its own. Each "/" part of a product item text gives one product.

#include "DataLog.h"
#include "DumpKinds.h"
#include "IDataConverter.h"
#include "KeywordParser.h"
#include "Logger.h"
#include "PendingAttributes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Zarvel {

class RawPollCvtrCodeMtr : public IDataConverter {
public:
    // The wait after every step of the state machine, in milliseconds.
    static const int defaultStepWaitMilliseconds = 25;
    // Changes the wait for the whole process; only tests and the benchmark shorten it.
    static void setStepWaitMilliseconds(int milliseconds);
    static int stepWaitMilliseconds();

    // True when a key-value parser of the keys with '\n' as terminator, writing no flood
    // entries, surely finds a first pair in the line (false leaves it to the parser).
    static bool holdsPlainPair(const std::string& line, const KeywordTable& keys);

    // The first words of the text as a WordParser's moves give them, up to `most`; the
    // number of words found.
    static std::size_t splitWords(std::string_view text, std::string_view* words, std::size_t most);

    RawPollCvtrCodeMtr();
    ~RawPollCvtrCodeMtr() override;

    // Converts the file named by the source path (IDataConverter::convertSource): throws
    // OpenSource_NotDataLog when it is no data log, DumpKinds::Convert_OtherKind once it is
    // read when it is no CodeMeter dump, and lets a failure to convert it pass, leaving the
    // nodes added before.
    void parse() override;

private:
    // The states of the line loop.
    enum State { SetupNodes = 0, SetMeta = 1, ReadLine = 2, CmuLine = 3, ContainerLine = 4, LicenseLine = 5 };

    // Runs the states to the end of the data (IDataConverter::convertSource takes its
    // errors); true.
    bool readStates();
    // Runs the states of the conversion of one file until the end of its data.
    void runStates();
    void classifyLine(const std::string& line, int& state);
    void addFilePathChildNode();
    void addCMUAttributes(const std::string& line);
    void addCmContainerAttributes(const std::string& line);
    void addLicenseAttributes(const std::string& line, int& state);
    // Whether the licence line's first pair of the licence keys is a firm code.
    bool isFirmLine(const std::string& line);
    // Adds a firm or product node under the handle's node; false when a firm line has no
    // firm name.
    bool addCodeAttributes(const std::string& line, const KeywordTable& keys, std::string_view attributeName);
    bool addFirmAttributes(const std::string& line);
    void addProductAttributes(const std::string& line);
    // Sets the item text's attributes of each part, those of the first with the pending
    // product attributes.
    void addProductItemText(std::string_view text, PendingAttributes& attributes);

    // Moves the root handle to the current (last) container of the file, or to the file
    // node while there is none.
    Node& toCurrentContainer();
    // Debug entry "<step>: <line>" when debug entries are written.
    void logLine(const char* step, const std::string& line);
    static void waitAfterStep();

    ZarvelCorelib::DataLog reader_;
    ZarvelCorelib::Logger cvtrLogger_;
    const KeywordTable classifyKeys_;
    const KeywordTable containerKeys_;
    const KeywordTable firmKeys_;
    const KeywordTable licenceKeys_;
    const KeywordTable productKeys_;
    // Whether the line last classified as a licence line begins with a firm code.
    bool classifiedFirm_ = false;
};

} // namespace Zarvel
