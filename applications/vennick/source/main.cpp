// vennick: the Vector poll parser.

#include "FrameworkMain.h"
#include "Vennick.h"

int main(int argc, char** argv) {
    return ZarvelCorelib::frameworkMain<Zarvel::Vennick>(argc, argv);
}
