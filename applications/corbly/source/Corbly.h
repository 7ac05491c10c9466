#pragma once
// The application class of corbly, the CodeMeter status collector.
//
// One run asks the CodeMeter runtime for its containers and version, and for every
// container and every local IPv4 address, the licence records that the server at that
// address reports for the container, with the firm item and product items behind them.
// What it finds is printed on standard output as the CodeMeter dump; progress and errors
// go to the log only. The run fails (exit code 2) when the runtime cannot be reached at
// all: the container list cannot be loaded or the first access fails.

#include "AppFrame.h"
#include "CodeMeterRuntime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zarvel {

class corbly : public ZarvelCorelib::AppFrame {
public:
    corbly(int argc, char** argv, const CodeMeterRuntime& runtime);
    ~corbly() override;

    // The text of a 512-byte field: every byte that is not zero, in order (text after a
    // zero byte still counts).
    static std::string bufferToString(const char (&field)[CM_TEXT_SIZE]);

protected:
    bool initialise() override;
    bool finalise() override;
    int run() override;

private:
    // The container list (CorblyBoxes.cpp).
    bool loadBoxList();
    // The number of containers delivered, 0 when there is none, -1 on failure.
    int GetBoxList(uint32_t control);

    // The version and every container (CorblyInformation.cpp).
    bool getInformationDemo();
    // The licence records of one container at every local address (CorblyNetwork.cpp).
    bool networkDemo(CmBoxRecord record, int index);
    // The firm item and product items behind one licence record (CorblyFirmItem.cpp).
    bool listFirmItem(uint32_t firm, int index, uint32_t product, uint16_t reference);
    // The product item text of one product access; false when the access fails.
    bool listProductItem(const CmBoxRecord& box, uint32_t firm, uint32_t product, uint16_t reference);

    // Writes a line of the dump (printf format) on standard output.
    static void printDump(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // What printf makes of format and the values: the parts of log texts that need a width,
    // zero padding or another base, which a plain "%" placeholder of a log text cannot give.
    static std::string printfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const CodeMeterRuntime& runtime_;
    // The containers of the last GetBoxList; empty: none.
    std::vector<CmBoxRecord> boxList_;
    // The number of containers the runtime reported.
    int boxCount_;
    // The product item text of the record being printed.
    std::string productItemText_;
    // The record being printed belongs to the firm of the one before it.
    bool sameFirm_;
    // The first access of getInformationDemo failed: the runtime could not be reached.
    bool firstAccessFailed_;
};

} // namespace Zarvel
