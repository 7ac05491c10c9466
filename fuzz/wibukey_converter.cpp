// The WibuKey dump converter: any bytes as a raw data log holding a WibuKey dump, converted
// into the node tree as moltrap converts each source file, and the tree walked.

#include "FuzzScratch.h"

#include "Node.h"
#include "Probe.h"
#include "RawPollCvtrWibuKey.h"

namespace {

// Reads every attribute name the converter writes, so that the whole tree is touched.
void walk(Zarvel::Node node) {
    static const char* const names[] = {"port",  "serial",        "hardware_version", "type",      "data2",
                                        "data1", "add_data_type", "add_data2",        "add_data1", "version",
                                        "date",  "build"};
    for (const char* name : names)
        node.getAttribute(name);
    for (const Zarvel::Node& child : node.children(""))
        walk(child);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZarvelFuzz::prepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ZarvelFuzz::scratchFile("input.raw", data, size);
    Zarvel::Probe::clearRegistry();
    Zarvel::RawPollCvtrWibuKey converter;
    converter.setSourcePath(path);
    try {
        converter.parse();
    } catch (const ZarvelCorelib::Exception&) {
        // The file is failed, as moltrap fails it; the nodes added before stay.
    }
    Zarvel::Node root = converter.getRootNode();
    try {
        walk(root.root());
    } catch (const ZarvelCorelib::Exception&) {
        // No root: nothing was added.
    }
    return 0;
}
