// tessel: sends the finished data files of its log directories to the collecting server.

#include "Monopoly.h"
#include "Signals.h"
#include "Tessel.h"

int main(int argc, char** argv) {
    Zarvel::Monopoly monopoly(Zarvel::Tessel::kInstanceName);
    if (!monopoly.enforce())
        return 21;
    ZarvelPlatform::installQuitSignalHandlers(&Zarvel::Tessel::OnSignal);
    int exitCode = 0;
    {
        Zarvel::Tessel tessel;
        if (tessel.ParseArguments(argc, argv))
            exitCode = tessel.Run();
        else
            exitCode = 2;
    }
    monopoly.relax();
    return exitCode;
}
