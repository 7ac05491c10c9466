#pragma once
// The kind of dump that a raw data log holds, told from its lines as a converter reads
// them: WibuKey (wexlo), Vector (vintrey) or CodeMeter (corbly). With the default source
// pattern a poll parser meets the other programs' raw logs too, and many of them read as a
// dump of its own kind without rows; handled as converted, such a file (another program's
// data) would be deleted or renamed. So each converter notes every line it reads and,
// once the whole file is read, refuses a file that holds lines only another kind's dumper
// prints and none that only its own kind's dumper prints.
//
// A line tells a kind only by the fixed text its dumper prints: the runtimes' own texts
// (versions, error texts, names) are taken as not imitating those. Lines that two kinds
// print alike tell nothing: the dumpers' version and revision output and their "out of
// memory" output are the same for WibuKey and Vector, and so are converted by either.

#include "DataLog.h"
#include "Exception.h"

#include <string>
#include <string_view>

namespace Zarvel {

class DumpKinds {
public:
    ZARVEL_ERROR_CLASS(Convert_OtherKind);

    enum Kind { WibuKey, Vector, CodeMeter };

    // Starts over for the next file.
    void clear();
    // Notes one data line of the file.
    void note(std::string_view line);
    // Notes the reader's remaining lines, after a conversion that failed before the end:
    // false when the reader fails too.
    bool noteRest(ZarvelCorelib::DataLog& reader);
    // Throws Convert_OtherKind, quoting the line that tells, when the lines
    // noted are no dump of the kind: they hold a line of another kind and none of this
    // kind, or (for WibuKey and Vector, whose dumpers always end with their exit-code line)
    // no line at all.
    void expect(Kind own) const;
    // Whether expect throws.
    bool refuses(Kind own) const;

private:
    // What a line tells: a kind, or one of two lines that tell a kind only with the file.
    enum Mark {
        MarkWibuKey = WibuKey,
        MarkVector = Vector,
        MarkCodeMeter = CodeMeter,
        // "# ERROR: ": Vector's dump when its library fails, which then has no "# dll="
        // line; in a WibuKey dump a runtime error text after its "# dll=" line.
        MarkLibraryError,
        // "# exitcode=": the last line of every WibuKey and Vector dump, never in a
        // CodeMeter dump.
        MarkExitCode,
        MarkCount,
        MarkNone = MarkCount
    };
    static Mark markOf(std::string_view line);
    // The first mark noted of another kind, when none of the own kind tells; else MarkNone.
    Mark otherMark(Kind own) const;
    // Whether the line is a "# dll=" line (of WibuKey or Vector).
    static bool isDllLine(std::string_view line);
    // The first line noted with each mark (empty while none).
    bool marked(Mark mark) const { return !firstLines_[mark].empty(); }
    static const char* kindName(Mark mark);

    std::string firstLines_[MarkCount];
    bool anyLine_ = false;
    bool dllLine_ = false;
};

} // namespace Zarvel
