#include "ConfFile.h"

#include "ConfDataParam.h"
#include "File.h"
#include "FileTools.h"

#include <cstdint>

namespace ZarvelCorelib {

namespace {

const char* const prematureEndTemplate =
    "@conf-file.load.premature-end-of-file{Premature end of file in line % in file \"%\"};";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\r';
}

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

// Parses the bytes of one open configuration file into nodes.
class ConfFileParser {
public:
    ConfFileParser(File& file, const std::string& path) : file_(file), path_(path) {}

    // The top node: its name from the file, then its body.
    void parseTop(ConfNode& node) {
        std::string name;
        char c;
        while (next(c)) {
            if (isBlank(c) || c == '\n')
                continue;
            if (c == '{')
                break;
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 || c == '.' ||
                c == '}')
                ZARVEL_THROW(ConfFile::Load_InvalidNodeName,
                             "@conf-file.load.invalid-node-name{Invalid node name in line % in file \"%\"};",
                             line(), path_);
            name += c;
        }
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

    void parseBody(ConfNode& node) {
        std::string pending;
        bool inQuotes = false;
        bool escaped = false;
        char c;
        while (next(c)) {
            bool list = node.getType() == ConfTypeList;
            if (!inQuotes) {
                if (isBlank(c))
                    continue;
                if (c == '\n' && !(list && !pending.empty()))
                    continue;
            }
            if (list && (inQuotes || (c != '=' && c != '{' && c != '}'))) {
                if (inQuotes) {
                    if (escaped) {
                        escaped = false;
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
                parseAttribute(node, pending);
                pending.clear();
            } else if (c == '{') {
                if (pending.empty())
                    ZARVEL_THROW(
                        ConfFile::Load_MissingNodeName,
                        "@conf-file.load.missing-node-name{Missing node name in line % in file \"%\"};",
                        line(), path_);
                parseChild(node, pending);
                pending.clear();
            } else if (c == '}') {
                return;
            } else {
                pending += c;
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
        for (;;) {
            if (!next(c))
                ZARVEL_THROW(ConfFile::Load_PrematureEndOfFile, prematureEndTemplate, line(), path_);
            if (c == '\n')
                break;
            value += c;
        }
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
    tree_ = ConfNode::createRoot();
    ConfFileParser(file, path).parseTop(*tree_);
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
    ConfDataParam parameter(&stream);
    ImsMessage message("conf", "data", replace ? "clear-old" : "", &parameter);
    if (!sendMessage(message))
        ZARVEL_THROW(Load_FailedToSendToBase, "@conf-file.load.failed-to-send-to-base{Failed to send "
                                              "configuration data to configuration base};");
    logger_.debug("ConfFile::send: Successfully sent");
}

} // namespace ZarvelCorelib
