// caddow: the CodeMeter poll parser.

#include "Caddow.h"
#include "FrameworkMain.h"

int main(int argc, char** argv) {
    return ZarvelCorelib::frameworkMain<Zarvel::Caddow>(argc, argv);
}
