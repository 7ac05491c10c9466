// moltrap: the WibuKey poll parser.

#include "FrameworkMain.h"
#include "Moltrap.h"

int main(int argc, char** argv) {
    return ZarvelCorelib::frameworkMain<Zarvel::Moltrap>(argc, argv);
}
