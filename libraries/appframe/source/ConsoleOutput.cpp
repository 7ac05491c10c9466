/*
 * Writes text to the standard streams, flushing after each write, and folds an error with the
 * errors nested in it into one line.
 */
#include "ConsoleOutput.h"

#include "FileError.h"

#include <cstdio>

namespace ZarvelCorelib {

void printToConsole(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void printErrorLine(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string errorLineText(const Exception& error) {
    std::string text;
    if (!error.getTemplate().empty()) {
        ParamStream parameters(error.getParameters());
        text = parameters.format(Exception::extractText(error.getTemplate()));
    }
    // Depth first: A wrapping B, which wraps C, gives "A: B: C". An empty text adds no separator.
    for (const Exception& inner : error.getNested()) {
        const std::string innerText = errorLineText(inner);
        if (!innerText.empty())
            text += (text.empty() ? "" : ": ") + innerText;
    }
    return text;
}

void printErrorLine(const std::string& lead, const Exception& error) {
    std::string line = lead + errorLineText(error);
    // This is the last file error recorded, whichever step caused it, so configure clears it
    // before each stage.
    const std::string reason = ZarvelPlatform::lastFileErrorText();
    if (!reason.empty())
        line += ": " + reason;
    printErrorLine(line);
}

} // namespace ZarvelCorelib
