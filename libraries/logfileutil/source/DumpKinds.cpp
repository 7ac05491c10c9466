#include "DumpKinds.h"

#include "StringTools.h"

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// The longest part of a line that a refusal quotes.
const std::size_t quotedMost = 120;

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// "%u.%u.%u": the library version of a Vector dump's "# dll=" line.
bool isThreeNumbers(std::string_view text) {
    std::size_t parts = 0;
    while (parts < 3) {
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits == 0)
            return false;
        text.remove_prefix(digits);
        if (++parts < 3) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

// "# Usage: NAME" and argtable's syntax after a blank.
bool isUsageLineOf(std::string_view line, std::string_view name) {
    const std::string_view start = "# Usage: ";
    if (!startsWith(line, start))
        return false;
    line.remove_prefix(start.size());
    return startsWith(line, name) && (line.size() == name.size() || line[name.size()] == ' ');
}

// The keyword that begins a WibuKey entry line, followed by its "[" index.
bool isWibuKeyEntryLine(std::string_view line) {
    for (const std::string_view keyword :
         {"standard_firmcode_usercode[", "master_firmcode_usercode[", "userdata[", "additional_data[",
          "additional_limit_entry[", "expiration_date["})
        if (startsWith(line, keyword))
            return true;
    return false;
}

} // namespace

void DumpKinds::clear() {
    for (std::string& line : firstLines_)
        line.clear();
    anyLine_ = false;
    dllLine_ = false;
}

void DumpKinds::note(std::string_view line) {
    const std::string_view text = StringTools::trimmedView(line, true);
    if (text.empty())
        return;
    anyLine_ = true;
    dllLine_ = dllLine_ || isDllLine(text);
    const Mark mark = markOf(text);
    // Only the first line of each mark is kept: a few copies per file at most.
    if (mark != MarkNone && !marked(mark))
        firstLines_[mark].assign(text.substr(0, quotedMost)).append(text.size() > quotedMost ? "..." : "");
}

bool DumpKinds::isDllLine(std::string_view line) {
    return startsWith(line, "# dll=");
}

DumpKinds::Mark DumpKinds::markOf(std::string_view line) {
    switch (line.front()) {
    case '#':
        if (isDllLine(line))
            // Vector prints three numbers there, WibuKey the runtime's version text.
            return isThreeNumbers(line.substr(6)) ? MarkVector : MarkWibuKey;
        if (startsWith(line, "# driver=") || isUsageLineOf(line, "wexlo") ||
            line == "# This program scans the system for WibuKey hardware dongles")
            return MarkWibuKey;
        if (startsWith(line, "# channels=") || isUsageLineOf(line, "zarvel_vintrey") ||
            line == "# This program scans the system for Vector hardware dongles")
            return MarkVector;
        if (startsWith(line, "# codemeter="))
            return MarkCodeMeter;
        if (startsWith(line, "# ERROR: "))
            return MarkLibraryError;
        if (startsWith(line, "# exitcode="))
            return MarkExitCode;
        return MarkNone;
    case 'p':
        return startsWith(line, "port=") ? MarkWibuKey : MarkNone;
    case 's': {
        if (!startsWith(line, "serial=")) {
            return isWibuKeyEntryLine(line) ? MarkWibuKey : MarkNone;
        }
        // The field after the serial number: a Vector device or a CodeMeter container.
        const std::size_t next = line.find("; ");
        const std::string_view field = next == std::string_view::npos ? "" : line.substr(next + 2);
        if (startsWith(field, "hardware_type="))
            return MarkVector;
        return startsWith(field, "hardware_version=") ? MarkCodeMeter : MarkNone;
    }
    case 'm':
    case 'u':
    case 'a':
    case 'e':
        return isWibuKeyEntryLine(line) ? MarkWibuKey : MarkNone;
    default:
        break;
    }
    // The CodeMeter dump's lines, and the usage, version and revision lines that corbly
    // prints as a framework program.
    for (const std::string_view start :
         {"FC=", "PC=", "CheckoutTime=", "Result: 0 CmContainer(s) listed.", "Version=", "Revision="})
        if (startsWith(line, start))
            return MarkCodeMeter;
    if (startsWith(line, "Usage: ") && line.size() >= 10 && line.substr(line.size() - 10) == " [options]")
        return MarkCodeMeter;
    return MarkNone;
}

const char* DumpKinds::kindName(Mark mark) {
    switch (mark) {
    case MarkWibuKey:
        return "WibuKey";
    case MarkVector:
    case MarkLibraryError:
        return "Vector";
    case MarkCodeMeter:
        return "CodeMeter";
    default:
        return "WibuKey or Vector";
    }
}

void DumpKinds::expect(Kind own) const {
    const char* const ownName = kindName(static_cast<Mark>(own));
    if (!anyLine_) {
        // corbly prints nothing at all when its first access fails; wexlo and vintrey
        // always end with their exit-code line.
        if (own == CodeMeter)
            return;
        ZARVEL_THROW(
            Convert_OtherKind,
            "@dump-kinds.expect.no-lines{it is no % dump: it holds no line, and a % dump always ends "
            "with its \"# exitcode=\" line}",
            ownName, ownName);
    }
    const Mark other = otherMark(own);
    if (other != MarkNone)
        ZARVEL_THROW(
            Convert_OtherKind,
            "@dump-kinds.expect.other-kind{it is no % dump: its line \"%\" is one of a % dump, and it "
            "holds no line that only a % dump has}",
            ownName, firstLines_[other], kindName(other), ownName);
}

bool DumpKinds::refuses(Kind own) const {
    return anyLine_ ? otherMark(own) != MarkNone : own != CodeMeter;
}

DumpKinds::Mark DumpKinds::otherMark(Kind own) const {
    // A library error line tells Vector only where no "# dll=" line stands.
    const auto tells = [this](Mark mark) { return marked(mark) && (mark != MarkLibraryError || !dllLine_); };
    const Mark ownMark = static_cast<Mark>(own);
    if (tells(ownMark) || (own == Vector && tells(MarkLibraryError)))
        return MarkNone;
    for (int mark = 0; mark < MarkCount; ++mark) {
        const Mark other = static_cast<Mark>(mark);
        // The exit-code line is the own kind's last line for WibuKey and Vector.
        if (other != ownMark && (other != MarkExitCode || own == CodeMeter) &&
            (other != MarkLibraryError || own != Vector) && tells(other))
            return other;
    }
    return MarkNone;
}

bool DumpKinds::noteRest(ZarvelCorelib::DataLog& reader) {
    try {
        while (reader.readNext())
            note(reader.getLine());
    } catch (const ZarvelCorelib::Exception&) {
        return false;
    }
    return true;
}

} // namespace Zarvel
