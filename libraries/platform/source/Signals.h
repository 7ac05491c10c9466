#pragma once
// The process's quit request and the signals that post it.
//
// A program asks to quit by posting a quit request with an exit code; nothing ends the
// process because of it, the code that wants to know asks for it. The abort, interrupt and
// terminate signals are routed to a handler that the program gives (it should do no more
// than post the request: it runs asynchronously), and a write to a closed pipe or socket
// fails with an error instead of ending the process.

#include <string>

namespace ZarvelPlatform {

using SignalHandler = void (*)(int signalNumber);

// Routes SIGABRT, SIGINT and SIGTERM to `handler` (system calls they interrupt are
// restarted) and ignores SIGPIPE. False when one of them could not be set up.
bool installQuitSignalHandlers(SignalHandler handler);

// Routes SIGHUP (the terminal or session went away) to `handler` as well, for a program
// that is to end its work in order then too rather than be ended in the middle of it.
bool installHangupSignalHandler(SignalHandler handler);

// Ignores SIGXFSZ: a write beyond the file-size limit then fails with an error that the
// program reports, instead of ending the process without a word. False when it could
// not be set.
bool ignoreFileSizeSignal();

// Records a quit request with its exit code; safe to call from a signal handler.
void postQuitRequest(int exitCode);

// A quit request was posted, and the exit code that came with it (0 when none was).
bool quitRequested();
int quitExitCode();

// The exit code that tells a caller a signal stopped the program: 128 plus its number,
// as a shell reports a process that the signal ended.
int signalExitCode(int signalNumber);
// The signal's name, such as "SIGTERM" ("signal N" for one without a name here).
std::string signalName(int signalNumber);

} // namespace ZarvelPlatform
