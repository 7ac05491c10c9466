/*
 * Builds the text that an error shows and the text meant for a log. For display, a template is
 * stripped of its ids and braces, its placeholders are filled from the stored parameters, and the
 * messages of nested exceptions are added recursively. The log text keeps the raw template and
 * appends the source records instead. Narrow and wide templates are stored apart, and each message
 * getter converts the other's result when only the other template is set.
 */
#include "Exception.h"

#include "StringTools.h"

#include <cstdio>

namespace ZarvelCorelib {

namespace {

// One scan over a template: the section texts stay, ids, braces and ";" separators go.
template <typename Text> Text extractSectionText(const Text& messageTemplate) {
    enum class State { Between, Id, InText };
    State state = State::Between;
    // A '}' may close a section or belong to the text, so it isn't written at once: "a} b" keeps
    // its brace because a blank follows, while "@id{a};" ends there and gives just "a".
    bool heldBrace = false;
    Text result;
    for (const auto c : messageTemplate) {
        switch (state) {
        case State::Between:
            if (c == ';')
                break;
            if (c == '@') {
                state = State::Id;
                break;
            }
            if (heldBrace) {
                result += '}';
                heldBrace = false;
            }
            result += c;
            state = State::InText;
            break;
        case State::Id:
            if (c == '{')
                state = State::InText;
            break;
        case State::InText:
            if (c == '@') {
                state = State::Between;
            } else if (c == '}') {
                heldBrace = true;
                state = State::Between;
            } else {
                result += c;
            }
            break;
        }
    }
    return result;
}

} // namespace

const char* const outOfMemoryTemplate = "@out-of-memory{Out of memory};";

Exception::Exception() : className_("Exception") {}

Exception::Exception(const std::string& messageTemplate)
    : className_("Exception"), template_(messageTemplate) {}

Exception::Exception(const std::string& messageTemplate, const std::string& source)
    : className_("Exception"), template_(messageTemplate), sources_{source} {}

Exception::Exception(const std::string& messageTemplate, const ParamStream& parameters)
    : className_("Exception"), template_(messageTemplate), parameters_(parameters) {}

Exception::Exception(const std::string& messageTemplate, const std::string& source,
                     const ParamStream& parameters)
    : className_("Exception"), template_(messageTemplate), parameters_(parameters), sources_{source} {}

// The vector copies inner as a plain Exception, yet a derived error keeps its name, since
// className_ is data and not a virtual method.
Exception::Exception(const std::string& source, const Exception& inner)
    : className_("Exception"), sources_{source}, nested_{inner} {}

Exception::Exception(const Exception& other) = default;

Exception& Exception::operator=(const Exception& other) = default;

Exception::~Exception() = default;

std::string Exception::extractText(const std::string& messageTemplate) {
    return extractSectionText(messageTemplate);
}

std::u16string Exception::extractText(const std::u16string& messageTemplate) {
    return extractSectionText(messageTemplate);
}

std::string Exception::getMessage(bool showClassName) const {
    // Each form hands over only when its own template is empty and the other is set, so the two
    // can't call each other in turn for ever.
    if (template_.empty() && !templateW_.empty())
        return StringTools::toNarrow(getMessageW(true));
    std::string message = showClassName ? className_ + ":" : std::string();
    if (!template_.empty()) {
        ParamStream parameters(parameters_);
        // Ids and braces go before the values are filled in, so an '@' or '}' inside a value isn't
        // taken for template syntax.
        message += " " + parameters.format(extractText(template_));
    }
    // Nested messages show their class name whatever the argument: a wrapped OutOfMemory raised
    // with outOfMemoryTemplate adds the line "OutOfMemory: Out of memory".
    for (const Exception& inner : nested_)
        message += "\n" + inner.getMessage(true);
    return message;
}

std::u16string Exception::getMessageW(bool showClassName) const {
    if (templateW_.empty() && !template_.empty())
        return StringTools::toWide(getMessage(true));
    std::u16string message = showClassName ? StringTools::toWide(className_ + ":") : std::u16string();
    if (!templateW_.empty()) {
        ParamStream parameters(parameters_);
        message += u" " + parameters.format(extractText(templateW_));
    }
    for (const Exception& inner : nested_)
        message += u"\n" + inner.getMessageW(true);
    return message;
}

void Exception::addSource(const std::string& sourceRecord) {
    sources_.push_back(sourceRecord);
}

std::string Exception::getSources() const {
    std::string joined;
    for (const std::string& source : sources_)
        joined += source;
    return joined;
}

std::string Exception::getLogText() const {
    return template_ + getSources();
}

// A null path gives an empty name. "src/Thread.cpp" and 42 give @logsrc{file="Thread.cpp"
// line=42}; after a blank, which parts the record from the text before it, as getSources and
// getLogText add no separator.
std::string makeLogSrc(const char* sourcePath, unsigned line) {
    std::string name = sourcePath ? sourcePath : "";
    const std::size_t lastSeparator = name.find_last_of("/\\");
    if (lastSeparator != std::string::npos)
        name.erase(0, lastSeparator + 1);
    char number[16];
    std::snprintf(number, sizeof number, "%u", line);
    return " @logsrc{file=\"" + name + "\" line=" + number + "};";
}

} // namespace ZarvelCorelib
