// zarvel-collector-standin: the collecting-server stand-in as a program, for the sample
// run and for trying tessel by hand. Listens on 127.0.0.1, serves a number of sessions,
// stores the files it accepted and prints what arrived.
//
//   zarvel-collector-standin [--port N] [--port-file PATH] [--store DIR] [--sessions N]
//       [--resends N] [--FAULT STEP[:OFFER]]...
//   FAULT: close-at, stall-at, wrong-type-at, huge-length-at, refuse-at
//   STEP:  begin, login, offer, hash, data, data-answer, ack, logout, end

#include "CollectorStandin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace ZarvelStandin;

namespace {

// Splits an option and its value into a fault. An unknown option or step gives false and leaves
// the fault as it was, and main then takes its branch for unknown options.
bool parseFault(const std::string& kind, const std::string& value, Fault& fault) {
    static const std::map<std::string, Misbehaviour> kinds = {{"--close-at", Misbehaviour::Close},
                                                              {"--stall-at", Misbehaviour::Stall},
                                                              {"--wrong-type-at", Misbehaviour::WrongType},
                                                              {"--huge-length-at", Misbehaviour::HugeLength},
                                                              {"--refuse-at", Misbehaviour::Refuse}};
    // The names repeat those in kUsage, so a new step has to be added in both places.
    static const std::map<std::string, Step> steps = {
        {"begin", Step::BeginAnswer}, {"login", Step::LoginAnswer},   {"offer", Step::OfferAnswer},
        {"hash", Step::HashAnswer},   {"data", Step::Data},           {"data-answer", Step::DataAnswer},
        {"ack", Step::Acknowledge},   {"logout", Step::LogoutAnswer}, {"end", Step::EndAnswer}};
    auto k = kinds.find(kind);
    // Without a colon, find gives npos and substr takes the whole value; "data:2" gives "data".
    std::string stepName = value.substr(0, value.find(':'));
    auto s = steps.find(stepName);
    if (k == kinds.end() || s == steps.end())
        return false;
    fault.what = k->second;
    fault.step = s->second;
    fault.offer = value.find(':') == std::string::npos ? 0 : std::atoi(value.c_str() + value.find(':') + 1);
    return true;
}

// StandinProgramTest compares the beginning of this text, so a change to the first line has to be
// made there too.
const char* const kUsage =
    "Usage: zarvel-collector-standin [--port N] [--port-file PATH] [--store DIR] [--sessions N]\n"
    "                                [--resends N] [--FAULT STEP[:OFFER]]...\n"
    "\n"
    "The collecting-server stand-in, a test tool: listens on 127.0.0.1, serves N sessions\n"
    "(default 1), prints what arrived and ends.\n"
    "\n"
    "  --port N           port to listen on (default: any free port; the one taken is printed)\n"
    "  --port-file PATH   also write the port taken to PATH\n"
    "  --store DIR        store each accepted file in DIR\n"
    "  --sessions N       sessions to serve before ending (default 1)\n"
    "  --resends N        answer RESEND N times to each file before accepting it\n"
    "  --FAULT STEP[:OFFER]\n"
    "                     misbehave at STEP (of the OFFER-th file, counted from 0)\n"
    "      FAULT: close-at, stall-at, wrong-type-at, huge-length-at, refuse-at\n"
    "      STEP:  begin, login, offer, hash, data, data-answer, ack, logout, end\n"
    "  --help             this text\n";

} // namespace

// The options are read to the end before the server is made, so help and mistakes end the program
// before it opens a port. Help ends it with 0, a mistake with 2.
int main(int argc, char** argv) {
    Behaviour behaviour;
    // The report needs sizes and hash results, which are kept without the contents. Storing to a
    // directory does not depend on this either, as the server collects those bytes separately.
    behaviour.keepBytes = false;
    // Port 0 lets the system choose a free one; server.port() tells which.
    int port = 0;
    std::size_t sessions = 1;
    std::string portFile;
    // Options come in pairs with their values, hence the step of 2. --help is tested first because
    // it stands alone.
    for (int i = 1; i < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "zarvel-collector-standin: %s needs a value (see --help)\n", option.c_str());
            return 2;
        }
        std::string value = argv[i + 1];
        Fault fault{};
        if (option == "--port")
            port = std::atoi(value.c_str());
        else if (option == "--port-file")
            portFile = value;
        else if (option == "--store")
            behaviour.storeDirectory = value;
        else if (option == "--sessions")
            sessions = static_cast<std::size_t>(std::atoi(value.c_str()));
        else if (option == "--resends")
            behaviour.resends = std::atoi(value.c_str());
        else if (parseFault(option, value, fault))
            behaviour.faults.push_back(fault);
        else {
            std::fprintf(stderr, "zarvel-collector-standin: unknown option %s (see --help)\n",
                         option.c_str());
            return 2;
        }
    }
    CollectorStandin server(behaviour, port);
    std::printf("collector stand-in listening on 127.0.0.1:%d\n", server.port());
    // Into a pipe or file, output is held back until the buffer fills or the program ends, so a
    // script waiting for the port would not see this line.
    std::fflush(stdout);
    if (!portFile.empty()) {
        // The port is written under another name and then renamed, so whoever waits for portFile
        // never finds it empty or half written.
        std::string temporary = portFile + ".part";
        if (std::FILE* out = std::fopen(temporary.c_str(), "w")) {
            std::fprintf(out, "%d\n", server.port());
            std::fclose(out);
            std::rename(temporary.c_str(), portFile.c_str());
        }
    }
    // Each call waits for a second at most and is repeated until enough sessions have ended,
    // whether completed or broken off. With --sessions 0 the first call returns at once.
    while (!server.waitForSessions(sessions, 1000)) {
    }
    // This joins the server's thread, so the list below is final. It can hold more sessions than
    // were asked for if another client came in the meantime.
    server.stop();
    int number = 0;
    for (const SessionRecord& session : server.sessions()) {
        std::printf("session %d: %s, %zu file(s)\n", ++number,
                    session.completed ? "completed" : "ended early", session.files.size());
        // The answer "-" stands for a file whose hash was refused, so that its data was never
        // asked for. "abandoned" is one that the client gave up after a RESEND.
        for (const ReceivedFile& file : session.files)
            std::printf("  %llu bytes, hash %s, %d attempt(s), answer %s%s%s\n",
                        static_cast<unsigned long long>(file.byteCount), file.hashMatches ? "ok" : "MISMATCH",
                        file.attempts, file.answer.empty() ? "-" : file.answer.c_str(),
                        file.storedPath.empty() ? "" : ", stored as ", file.storedPath.c_str());
    }
    // Sessions that ended early and hashes that did not match also lead here, so a script has to
    // read the printed lines to learn of them.
    return 0;
}
