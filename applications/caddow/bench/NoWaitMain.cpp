// caddow for the benchmark only: the same program with the converter's wait after each
// step set to zero in this process, so that a run measures the conversion and the output
// rather than the pace the program keeps. Not installed and not used by the tests.

#include "Caddow.h"
#include "FrameworkMain.h"
#include "RawPollCvtrCodeMtr.h"

int main(int argc, char** argv) {
    Zarvel::RawPollCvtrCodeMtr::setStepWaitMilliseconds(0);
    return ZarvelCorelib::frameworkMain<Zarvel::Caddow>(argc, argv);
}
