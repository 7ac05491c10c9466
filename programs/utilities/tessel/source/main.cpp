// tessel: sends the finished data files of its log directories to the collecting server.

#include "Monopoly.h"
#include "Signals.h"
#include "Tessel.h"

#include <iostream>

namespace {

// Why the single-instance guard was not taken: another instance, or a lock that cannot
// be made (which would otherwise keep every run out without a word).
void reportGuardRefused(const Zarvel::Monopoly& monopoly) {
    if (monopoly.heldElsewhere())
        std::cerr << "tessel: another instance is running: it holds the lock \"" << monopoly.lockPath()
                  << "\"\n";
    else
        std::cerr << "tessel: cannot make the single-instance lock \"" << monopoly.lockPath()
                  << "\": " << monopoly.failure() << "\n";
    std::cerr << std::flush;
}

} // namespace

int main(int argc, char** argv) {
    Zarvel::Monopoly monopoly(Zarvel::Tessel::kInstanceName);
    const bool guarded = monopoly.enforce();
    // A lock in the temporary directory does not keep out a run of another user that uses
    // the system's lock directory: said, so that it is mended.
    if (!monopoly.fallback().empty())
        std::cerr << "tessel: " << monopoly.fallback() << "\n" << std::flush;
    if (!guarded) {
        reportGuardRefused(monopoly);
        return 21;
    }
    ZarvelPlatform::installQuitSignalHandlers(&Zarvel::Tessel::OnSignal);
    // A closed terminal or session ends the run in order as well: a file the server has
    // taken leaves the queue first.
    ZarvelPlatform::installHangupSignalHandler(&Zarvel::Tessel::OnSignal);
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
