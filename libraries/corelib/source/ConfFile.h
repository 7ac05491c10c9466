#pragma once
// Reads a configuration file into a tree of ConfNode and hands the tree to the
// configuration base as a ("conf", "data") message.
//
// Grammar, byte by byte: a top node name, "{", a body and the matching "}". A body holds
// attributes (a name, "=" and the rest of the line as value, one pair of surrounding
// double quotes removed), child nodes (a name, "{", a body, "}") and, in a node of type
// list, list elements ended by the separator or a line feed, with double-quoted stretches
// and \" inside them. Blanks, tabs and line ends between words are dropped. Carriage
// returns are dropped wherever they stand, so files with CRLF line ends load like files
// with LF line ends, plain and gzip alike.

#include "ConfNode.h"
#include "ImsAgent.h"
#include "Logger.h"
#include "StringStream.h"
#include "Throws.h"

#include <string>
#include <vector>

namespace ZarvelCorelib {

class File;

class ConfFile : public ImsAgent, public Throws {
public:
    ZARVEL_ERROR_CLASS(Load_FileNotFound);
    ZARVEL_ERROR_CLASS(Load_FileError);
    ZARVEL_ERROR_CLASS(Load_InvalidNodeName);
    ZARVEL_ERROR_CLASS(Load_MissingNodeName);
    ZARVEL_ERROR_CLASS(Load_MissingAttributeName);
    ZARVEL_ERROR_CLASS(Load_PrematureEndOfFile);
    ZARVEL_ERROR_CLASS(Load_InvalidNodeType);
    ZARVEL_ERROR_CLASS(Load_FailedToSendToBase);

    ConfFile();
    ~ConfFile() override;

    // Reads the file and sends its tree; with replace the base drops what it held.
    void load(const std::string& path, bool replace);
    void loadFileIntoMemory(const std::string& path);
    void sendToBase(bool replace);
    void send(StringStream& stream, bool replace);

    // The tree read so far (empty before a read and after a successful send).
    const ConfNodePtr& getTree() const { return tree_; }
    // What the last file read held that the format does not know and so was passed over
    // (a comment, a stray word), with the following name that it ran into: one text per
    // line, naming the file and the line, also after a read that failed. Each is logged at
    // warning level too, once the whole file was read.
    const std::vector<std::string>& getPassedOver() const { return passedOver_; }

private:
    Logger logger_;
    ConfNodePtr tree_;
    std::vector<std::string> passedOver_;
};

} // namespace ZarvelCorelib
