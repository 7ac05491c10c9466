/*
 * Reads a configuration file into a tree of nodes and sends that tree, serialised, to the
 * configuration base. Loading parses the whole file before anything is sent, so a file with a
 * syntax error never reaches the base. The parser goes byte by byte and recursively: a body
 * collects a word, and the character after it decides whether the word names an attribute or a
 * child node, whose body is parsed by the same code. Source lines that are not settings or nodes
 * are noted on the way and logged as warnings after the parse.
 */
#include "ConfFile.h"

#include "ConfDataParam.h"
#include "File.h"
#include "FileTools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZarvelCorelib {

namespace {

const char* const prematureEndTemplate =
    "@conf-file.load.premature-end-of-file{Premature end of file in line % in file \"%\"};";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\r';
}

// Names match exactly, case included; "float" and "double" give the same type. The -1 for an
// unknown name is what parseAttribute turns into an error.
int typeFromText(const std::string& text) {
    static const struct {
        const char* text;
        int type;
    } types[] = {
        {"bool", ConfTypeBool},         {"int", ConfTypeInt},
        {"uint", ConfTypeUInt},         {"float", ConfTypeFloat},
        {"double", ConfTypeFloat},      {"string", ConfTypeString},
        {"datetime", ConfTypeDateTime}, {"time-of-day", ConfTypeTimeOfDay},
        {"timezone", ConfTypeTimeZone}, {"timespan", ConfTypeTimeSpan},
        {"dir", ConfTypeDir},           {"file", ConfTypeFile},
        {"list", ConfTypeList},
    };
    for (const auto& entry : types)
        if (text == entry.text)
            return entry.type;
    return -1;
}

// The lines of one pending word of a body (or of the top node's name) as written, blanks
// inside a line kept. A word that the format does not know (a comment, a stray word) has
// nothing to end it on its line: it joins the name of the next line, or is dropped at a
// "}". Both pass over what the file says without an error, so they are told.
class PendingLines {
public:
    // A byte of the word at the line.
    void add(char c, std::uint64_t line) {
        if (lines_.empty() || lines_.back().line != line)
            lines_.push_back({line, std::string()});
        lines_.back().text += c;
    }
    // A blank: part of the word's text only inside a line of it.
    void addBlank(char c, std::uint64_t line) {
        if (!lines_.empty() && lines_.back().line == line)
            lines_.back().text += c;
    }
    // The word ended as a name ("=", "{", or the top node's "{"): every line before the
    // name's own was run into it. The word starts anew.
    void endAsName(const std::string& name, const std::string& path, std::vector<std::string>& told) {
        // The last entry is the name's own line and is not told. The test adds to n instead of
        // subtracting from size(), which would wrap round when there are no lines.
        for (std::size_t n = 0; n + 1 < lines_.size(); ++n)
            told.push_back(passedOver(lines_[n], path) + "; it joins the name \"" +
                           trimmed(lines_.back().text) + "\" on line " + std::to_string(lines_.back().line) +
                           " into \"" + name + "\", which is not applied");
        lines_.clear();
    }
    // The word dropped at a "}": every line of it is passed over.
    void endDropped(const std::string& path, std::vector<std::string>& told) {
        for (const Line& line : lines_)
            told.push_back(passedOver(line, path));
        lines_.clear();
    }
    void clear() { lines_.clear(); }

private:
    struct Line {
        std::uint64_t line;
        std::string text;
    };

    static std::string trimmed(std::string text) {
        while (!text.empty() && isBlank(text.back()))
            text.pop_back();
        return text;
    }

    static std::string passedOver(const Line& line, const std::string& path) {
        return "configuration file \"" + path + "\", line " + std::to_string(line.line) +
               " is passed over: \"" + trimmed(line.text) +
               "\" is neither a setting nor a node (the format has no comments)";
    }

    std::vector<Line> lines_;
};

// Parses the bytes of one open configuration file into nodes.
class ConfFileParser {
public:
    // What the file holds that is passed over is told in `told`.
    ConfFileParser(File& file, const std::string& path, std::vector<std::string>& told)
        : file_(file), path_(path), told_(told) {}

    // The top node: its name from the file, then its body.
    void parseTop(ConfNode& node) {
        std::string name;
        PendingLines lines;
        char c;
        // If the file ends before a "{", the loop just stops and parseBody, finding no byte
        // either, raises the premature-end error; an empty file ends that way. Text after the top
        // node's closing brace is not parsed.
        while (next(c)) {
            if (isBlank(c)) {
                lines.addBlank(c, line());
                continue;
            }
            if (c == '\n')
                continue;
            if (c == '{')
                break;
            // The top node's name is checked byte by byte: control characters, bytes outside
            // ASCII, dots and closing braces are refused. A dot separates the parts of a node
            // path.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 || c == '.' ||
                c == '}')
                ZARVEL_THROW(ConfFile::Load_InvalidNodeName,
                             "@conf-file.load.invalid-node-name{Invalid node name in line % in file \"%\"};",
                             line(), path_);
            name += c;
            lines.add(c, line());
        }
        lines.endAsName(name, path_, told_);
        parseNode(node, name);
    }

private:
    // One byte; carriage returns are dropped here so that plain and gzip files agree.
    bool next(char& c) {
        while (file_.readChar(c))
            if (c != '\r')
                return true;
        return false;
    }

    uint64_t line() const { return static_cast<uint64_t>(file_.getLineNumber()); }

    void parseNode(ConfNode& node, const std::string& name) {
        node.setName(name);
        parseBody(node);
    }

    // Parses up to the closing brace that belongs to this node. With "port {", "type=int",
    // "value=80" and "}" on four lines, the word "port" waits in pending until "{" passes it to
    // parseChild; the nested call reads both attributes and returns at "}", and the outer loop
    // goes on with the next byte.
    void parseBody(ConfNode& node) {
        std::string pending;
        // The lines of the pending word outside list elements.
        PendingLines lines;
        bool inQuotes = false;
        bool escaped = false;
        char c;
        while (next(c)) {
            // Asked again for each byte, because a "type=list" line changes how the rest of the
            // body is read; it therefore has to stand before the elements.
            bool list = node.getType() == ConfTypeList;
            // Outside quotes blanks vanish, even inside a word, and a newline counts only when it
            // ends a list element; blank lines in a list add no empty elements.
            if (!inQuotes) {
                if (isBlank(c)) {
                    lines.addBlank(c, line());
                    continue;
                }
                if (c == '\n' && !(list && !pending.empty()))
                    continue;
            }
            // Unquoted "=", "{" and "}" keep their meaning in a list, so that it can have
            // attributes; an element containing one of them needs quotes.
            if (list && (inQuotes || (c != '=' && c != '{' && c != '}'))) {
                if (inQuotes) {
                    if (escaped) {
                        escaped = false;
                        // Only an escaped quote loses its backslash; before another character the
                        // backslash is kept, so \n stays two characters.
                        if (c != '"')
                            pending += '\\';
                        pending += c;
                    } else if (c == '\\') {
                        escaped = true;
                    } else if (c == '"') {
                        inQuotes = false;
                    } else {
                        pending += c;
                    }
                } else if (c == '\n' || c == node.getSeparator()) {
                    // A separator adds an element even when pending is empty: with a comma as
                    // separator, the line "a,,b" gives a, an empty element and b.
                    node.addListElement(pending);
                    pending.clear();
                } else if (c == '"') {
                    inQuotes = true;
                } else {
                    pending += c;
                }
                continue;
            }
            if (c == '=') {
                lines.endAsName(pending, path_, told_);
                parseAttribute(node, pending);
                pending.clear();
            } else if (c == '{') {
                if (pending.empty())
                    ZARVEL_THROW(
                        ConfFile::Load_MissingNodeName,
                        "@conf-file.load.missing-node-name{Missing node name in line % in file \"%\"};",
                        line(), path_);
                lines.endAsName(pending, path_, told_);
                parseChild(node, pending);
                pending.clear();
            } else if (c == '}') {
                lines.endDropped(path_, told_);
                return;
            } else {
                pending += c;
                lines.add(c, line());
            }
            inQuotes = false;
        }
        ZARVEL_THROW(ConfFile::Load_PrematureEndOfFile, prematureEndTemplate, line(), path_);
    }

    void parseAttribute(ConfNode& node, const std::string& name) {
        if (name.empty())
            ZARVEL_THROW(
                ConfFile::Load_MissingAttributeName,
                "@conf-file.load.missing-attribute-name{Missing attribute name in line % in file \"%\"};",
                line(), path_);
        std::string value;
        char c;
        // The value is the rest of the line as written, blanks included: "value= 5" gives " 5". A
        // "}" on the same line belongs to the value, so the closing brace needs a line of its own.
        for (;;) {
            if (!next(c))
                ZARVEL_THROW(ConfFile::Load_PrematureEndOfFile, prematureEndTemplate, line(), path_);
            if (c == '\n')
                break;
            value += c;
        }
        // One pair of quotes around the whole value is removed, with no escapes handled; a lone
        // quote has size 1 and stays.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (name == "type") {
            int type = typeFromText(value);
            if (type < 0)
                ZARVEL_THROW(
                    ConfFile::Load_InvalidNodeType,
                    "@conf-file.load.invalid-node-type{Invalid node type \"%\" in line % in file \"%\"};",
                    value, line(), path_);
            node.setType(type);
        } else if (name == "value") {
            node.setValueText(value);
        } else if (name == "separator") {
            node.setSeparator(value.empty() ? '\n' : value[0]);
        } else {
            node.setAttribute(name, value);
        }
    }

    void parseChild(ConfNode& parent, const std::string& name) {
        // The child is parsed on its own and joins the parent only when complete, so a failing
        // body leaves no partial child in the parent.
        ConfNodePtr child = ConfNode::createRoot();
        try {
            parseNode(*child, name);
        } catch (Exception& error) {
            error.addSource(ZARVEL_LOGSRC);
            throw Exception(error);
        }
        parent.addChild(child);
    }

    File& file_;
    const std::string& path_;
    std::vector<std::string>& told_;
};

} // namespace

ConfFile::ConfFile() : ImsAgent("conf-file") {
    logger_.setModule("conffile");
}

ConfFile::~ConfFile() = default;

void ConfFile::load(const std::string& path, bool replace) {
    loadFileIntoMemory(path);
    sendToBase(replace);
}

void ConfFile::loadFileIntoMemory(const std::string& path) {
    logger_.debug("ConfFile::loadFileIntoMemory: Loading \"%\"", ParamStream::of(path));
    if (!FileTools::fileExists(path))
        ZARVEL_THROW(Load_FileNotFound,
                     "@conf-file.load.file-not-found{Configuration file \"%\" was not found};", path);
    File file(path);
    if (!FileTools::isFile(path) || !file.openRead())
        ZARVEL_THROW(Load_FileError, "@conf-file.load.file-error{Failed to load file \"%\"};", path);
    // The new tree is in place before the parse, so after an error tree_ holds a partial one; the
    // exception keeps load from sending it.
    tree_ = ConfNode::createRoot();
    passedOver_.clear();
    ConfFileParser(file, path, passedOver_).parseTop(*tree_);
    for (const std::string& text : passedOver_)
        logger_.warning("ConfFile::loadFileIntoMemory: %", ParamStream::of(text));
    logger_.debug("ConfFile::loadFileIntoMemory: Successfully loaded");
}

void ConfFile::sendToBase(bool replace) {
    logger_.debug("ConfFile::sendToBase: Sending to local configuration base");
    StringStream stream;
    if (tree_)
        tree_->serialize(stream);
    send(stream, replace);
    tree_.release();
}

void ConfFile::send(StringStream& stream, bool replace) {
    // The parameter lives on this stack frame, so receivers may use it only until sendMessage
    // returns. The type "clear-old" makes ConfBase::cache replace its tree instead of merging.
    ConfDataParam parameter(&stream);
    ImsMessage message("conf", "data", replace ? "clear-old" : "", &parameter);
    if (!sendMessage(message))
        ZARVEL_THROW(Load_FailedToSendToBase, "@conf-file.load.failed-to-send-to-base{Failed to send "
                                              "configuration data to configuration base};");
    logger_.debug("ConfFile::send: Successfully sent");
}

} // namespace ZarvelCorelib
