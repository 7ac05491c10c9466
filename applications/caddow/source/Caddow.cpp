/*
 * Joins the CodeMeter converter to the shared poll-parser run and sends the finished tree to
 * either data logs or CSV files, by the run's format alone.
 */
#include "Caddow.h"

#include "RawPollCvtrCodeMtr.h"

namespace Zarvel {

Caddow::Caddow(int argc, char** argv)
    : PollParserApp("Caddow", "Caddow", SettingsOptional), sameHost_(false), sameContainer_(false),
      sameFirm_(false), outputFailed_(false), group_("license", "codemeter", CodeMeterRow::columnLine, true) {
    startApplication(argc, argv);
}

std::unique_ptr<IDataConverter> Caddow::createConverter() {
    return std::make_unique<RawPollCvtrCodeMtr>();
}

bool Caddow::produceOutput() {
    return isDataLogFormat() ? writeDataLogs() : writeCsv();
}

} // namespace Zarvel
