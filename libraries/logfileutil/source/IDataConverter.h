#pragma once
// Base of the dump converters: converts one raw source file into nodes under the tree's
// root, one file node per source file. It holds the source file being converted and the
// root handle, and gives the converters the common steps of the build: the root, the file
// node with its file times, the "meta" attributes from the raw data log's header, and the
// order of file nodes that the applications sort by. For the converters' own steps it
// gives the moves of the root handle to the source file's node and its children, and the
// step around a converter's reading of a source file (convertSource): opening the raw data
// log, refusing a dump of another kind, and closing the file again, also when the
// conversion fails, so that a failed source never keeps the next one from being opened.
//
// Deleting a converter frees every node tree and every probe ring of the process: node
// handles taken from it must not outlive it.

#include "DataCommons.h"
#include "DataLog.h"
#include "DumpKinds.h"
#include "Exception.h"
#include "Logger.h"
#include "Node.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zarvel {

class IDataConverter {
public:
    ZARVEL_ERROR_CLASS(DataConverter_FileNotExists);
    ZARVEL_ERROR_CLASS(RootNode_NotSetup);
    ZARVEL_ERROR_CLASS(OpenSource_NotDataLog);
    ZARVEL_ERROR_CLASS(OpenSource_NotRawLog);
    ZARVEL_ERROR_CLASS(OpenSource_Converted);

    IDataConverter();
    IDataConverter(const IDataConverter&) = delete;
    IDataConverter& operator=(const IDataConverter&) = delete;
    // Node::freeAll, then Probe::clearRegistry.
    virtual ~IDataConverter();

    // Converts the file named by the source path into nodes under the root.
    virtual void parse() = 0;

    void setSourcePath(const std::string& path) {
        sourcePath_ = path;
        fileNodeKnown_ = false;
    }
    const std::string& getSourcePath() const { return sourcePath_; }
    // The identity of the source file opened last (sourceFileIdentity), taken from the open
    // itself: what the file was when it was converted. "" when it could not be told.
    const std::string& openedIdentity() const { return openedIdentity_; }
    // Tells by its identity, as the open takes it, a file that an earlier run converted
    // (under this name or another): such a file is not read, and its open ends with
    // OpenSource_Converted. None by default.
    void setConvertedCheck(std::function<bool(const std::string& identity)> converted) {
        converted_ = std::move(converted);
    }

    // Creates the root once; later calls only log.
    void setupRootNode(const std::string& name);
    // Adds the current source file's node (named by its path, with its file times) under
    // the root; returns the root handle, standing on the root.
    Node& setupFileNode();
    // Copies six header values of the opened raw data log into the file node's child
    // "meta"; returns the root handle, standing on the file node.
    Node& setMetaAttributes(const ZarvelCorelib::DataCommons& commons);
    // The order of file nodes: by the meta "host", then by the meta "time" as a number of
    // up to 16 digits. A file node without "meta" is less than none and none is less than it.
    static bool compareFileNodes(const Node& a, const Node& b);
    // Sorts file nodes stably in that order, each file's sort key worked out once.
    static void sortFileNodes(std::vector<Node>& files);
    Node getRootNode() const { return rootNode_; }

protected:
    // Converts the source file with the reader, as a dump of the kind: opens it
    // (openSource), reads it with `read` (true when it read the whole file; the reader's
    // end of the data thrown by it counts as read, a file node that could not be set up is
    // logged and counts as not read), and then
    // refuses it (DumpKinds::Convert_OtherKind) when its lines are no dump of the kind;
    // the root handle then goes back to the root and the file is closed. When anything
    // fails after the open, the file is closed all the same (its own failure is the one that
    // leaves), and a file of another kind is named as such, whatever failed first.
    void convertSource(ZarvelCorelib::DataLog& reader, DumpKinds::Kind kind,
                       const std::function<bool()>& read);
    // Opens the source file with the reader: the reader's error when it cannot be opened or
    // read, OpenSource_NotDataLog when it opens but is no data log (a text, an empty file),
    // OpenSource_NotRawLog when it is a data log of another type than raw. A signature that
    // does not verify is logged at error level, naming the file, and the file is converted
    // all the same. The source file's existence, file times and identity are then taken from
    // this open. On every failure the reader holds no file afterwards.
    void openSource(ZarvelCorelib::DataLog& reader);
    // Closes the reader after a converted file; a failure is logged at error level with
    // the template and the source path, and the conversion still counts as done.
    void closeSource(ZarvelCorelib::DataLog& reader, const char* failedTemplate,
                     ZarvelCorelib::Logger& logger) const;
    // Closes the reader of a failed conversion, if it holds a file; a failure is only
    // logged, so that the conversion's own error is the one that leaves.
    // Never throws.
    static void abandonSource(ZarvelCorelib::DataLog& reader, ZarvelCorelib::Logger& logger);
    // Moves the root handle to the root, once there is one.
    void toRoot();
    // Moves the root handle to the source file's node, or to its child of that name.
    Node& toFileNode();
    Node& toFileChild(const std::string& name);

    std::string sourcePath_;
    Node rootNode_;
    ZarvelCorelib::Logger logger_;
    // The lines of the source file as the converter notes them (convertSource starts them
    // over for each file).
    DumpKinds kinds_;

private:
    // A debug entry of the converter's own logger, with parameter (when given) put in.
    void logDebug(const char* text, const std::string* parameter = nullptr);
    // The values of the meta entries "source." collection-interval, domain, host, os, time
    // and tz, as DataCommons::getMeta gives them, as views of the stored values (valid until
    // the meta changes).
    static void sourceMetaValues(const ZarvelCorelib::DataCommons& commons, std::string_view* values);
    // The source file exists, as its open showed or as looked up now.
    bool sourceExists() const;
    // The source file's creation and last write times as texts.
    void sourceTimes(std::string& created, std::string& lastModified) const;
    // The open of the source file tells what a look-up by its path would.
    bool openedStatusApplies() const;
    // A path that normalising leaves as it is: no backslash, no variable reference, no
    // empty, "." or ".." part and no separator at its end.
    static bool isNormalised(const std::string& path);

    // The status of the source file opened last, and its path ("" when the open cannot
    // tell what a look-up by the path would).
    ZarvelCorelib::DataLogFile::Status openedStatus_;
    std::string openedPath_;
    std::string openedIdentity_;
    std::function<bool(const std::string& identity)> converted_;
    // The source file's node as toFileNode found it last, for that path (forgotten when
    // the next source file is opened).
    Node fileNode_;
    std::string fileNodePath_;
    bool fileNodeKnown_ = false;
};

} // namespace Zarvel
