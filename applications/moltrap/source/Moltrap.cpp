/*
 * Plugs the WibuKey converter and the output choice into the shared poll-parser run.
 */
#include "Moltrap.h"

#include "RawPollCvtrWibuKey.h"

namespace Zarvel {

Moltrap::Moltrap(int argc, char** argv)
    : PollParserApp("Moltrap", "Moltrap", SettingsOptional), sameHost_(false), sameBox_(false),
      outputFailed_(false), group_("license", "wibukey", WibuKeyRow::columnLine) {
    // Called from the body, where members are built and virtual calls reach this class's
    // overrides.
    startApplication(argc, argv);
}

std::unique_ptr<IDataConverter> Moltrap::createConverter() {
    return std::make_unique<RawPollCvtrWibuKey>();
}

bool Moltrap::produceOutput() {
    // CSV returns false before the tree walk if its start fails.
    return isDataLogFormat() ? writeDataLogs() : writeCsv();
}

} // namespace Zarvel
