#include "IDataConverter.h"

#include "FileTools.h"
#include "Probe.h"
#include "SourceFileHandling.h"
#include "StringTools.h"

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;
namespace FileTools = ZarvelCorelib::FileTools;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// The sort key of a file node's "meta": the host, then the time right-aligned in 16
// characters filled with '0' (longer kept whole); appended to the keys before it.
void appendSortKey(const Node& meta, std::string& keys);
// The same key on its own.
std::string sortKey(const Node& meta);
// (Both are defined at the end of the file.)

} // namespace

IDataConverter::IDataConverter() {
    logger_.setModule("IDataCvtr");
}

IDataConverter::~IDataConverter() {
    Node::freeAll();
    Probe::clearRegistry();
}

void IDataConverter::setupRootNode(const std::string& name) {
    logDebug("IDataConverter::setupRootNode: Creating root node \"%\"", &name);
    if (!rootNode_.getName().empty()) {
        logDebug("IDataConverter::setupRootNode: Root node already present.");
        return;
    }
    rootNode_ = Node::createRoot(name);
}

Node& IDataConverter::setupFileNode() {
    // The existence check is answered by the open of the source file where it can be.
    logDebug("IDataConverter::setupFileNode: Creating node for file \"%\"", &sourcePath_);
    if (!sourceExists())
        ZARVEL_THROW(
            DataConverter_FileNotExists,
            "@data-converter.setup-file-node.file-not-exists{Cannot parse. File \"%\" does not exists!}",
            sourcePath_);
    if (rootNode_.getName().empty())
        ZARVEL_THROW(RootNode_NotSetup,
                     "@data-converter.setup-file-node.root-node-not-setup{There is no root node "
                     "setup where this child can be added.}");
    std::string created, lastModified;
    sourceTimes(created, lastModified);
    // Both times are set in one step, under names numbered once.
    static const Node::AttributeName names[] = {Node::AttributeName("created"),
                                                Node::AttributeName("last-modified")};
    const std::string_view times[] = {created, lastModified};
    rootNode_.root().addChild(sourcePath_).lastChild(sourcePath_).setAttributes(names, times, 2).parent();
    return rootNode_;
}

Node& IDataConverter::setMetaAttributes(const ZarvelCorelib::DataCommons& commons) {
    logDebug("IDataConverter::setMetaAttributes: Setting meta attributes for node \"%\"", &sourcePath_);
    // The source entries are looked up by their full keys, as views of the stored values,
    // and set in one step under names numbered once.
    static const Node::AttributeName names[] = {
        Node::AttributeName("host"),   Node::AttributeName("os"),
        Node::AttributeName("tz"),     Node::AttributeName("time"),
        Node::AttributeName("domain"), Node::AttributeName("collection-interval")};
    // The source entries (and the zone text, as getTimeZone reads it) are found in one walk
    // over the map, in the map's order: collection-interval, domain, host, os, time, tz.
    std::string_view source[6];
    sourceMetaValues(commons, source);
    const std::string tz = ZarvelCorelib::TimeZone(std::string(source[5])).toString();
    // Host, os, tz, time, domain, collection-interval.
    const std::string_view values[] = {source[2], source[3], tz, source[4], source[1], source[0]};
    rootNode_.root()
        .lastChild(sourcePath_)
        .firstChild("meta")
        .setAttributes(names, values, std::size(values))
        .parent();
    return rootNode_;
}

void IDataConverter::convertSource(DataLog& reader, DumpKinds::Kind kind, const std::function<bool()>& read) {
    kinds_.clear();
    // A file that an earlier conversion left open would keep this one from opening.
    abandonSource(reader, logger_);
    openSource(reader);
    // Set when the whole file has been read.
    bool dataRead = false;
    try {
        try {
            dataRead = read();
        } catch (const DataLog::Read_EndOfData& end) {
            // The end of the data, as the reader throws it, ends the reading.
            logger_.debug(end);
            dataRead = true;
        } catch (const DataConverter_FileNotExists& error) {
            // The file node could not be set up: nothing of the file is read.
            logger_.error(error);
        } catch (const RootNode_NotSetup& error) {
            logger_.error(error);
        }
        // Another program's raw log is refused, not taken as a dump without rows.
        if (dataRead)
            kinds_.expect(kind);
    } catch (...) {
        // The file is failed; it is not left open behind the application's back, where it
        // would keep the reader from opening the next source. Another program's raw log is
        // named as such, whatever failed first.
        const bool otherKind = !dataRead && kinds_.noteRest(reader) && kinds_.refuses(kind);
        toRoot();
        abandonSource(reader, logger_);
        if (otherKind)
            kinds_.expect(kind);
        throw;
    }
    // The end of the data may come while a step stands deeper in the tree: the handle goes
    // back to the root, where the application takes it.
    toRoot();
    closeSource(reader, "@data-converter.close-source.failed{Failed closing raw log file \"%\"};", logger_);
}

void IDataConverter::openSource(DataLog& reader) {
    openedIdentity_.clear();
    if (!reader.openFileForReading(sourcePath_))
        // Said as the reason after the source file's name: the caller names the file.
        ZARVEL_THROW(OpenSource_NotDataLog,
                     "@data-converter.open-source.not-data-log{it is not a data log (it "
                     "does not begin with a meta block)};");
    // Whatever fails once the file is open (its status, the entry of a bad signature)
    // leaves the reader without it.
    struct Held {
        DataLog& reader;
        ZarvelCorelib::Logger& logger;
        bool kept = false;
        ~Held() {
            if (!kept)
                abandonSource(reader, logger);
        }
    } held{reader, logger_};
    openedStatus_ = reader.getReadFileStatus();
    fileNodeKnown_ = false;
    // The look-ups go by the normalised path, the open went by the path as it is: the
    // open tells what a look-up would only for a path that normalising leaves as it is.
    openedPath_ = isNormalised(sourcePath_) ? sourcePath_ : std::string();
    // What the file is as it is read, from the descriptor that is read (plain or
    // compressed): a later file at the name (replaced, renamed over it, appended to) is
    // told from it when the run comes to handle the source. Unknown, it is never handled.
    if (openedStatus_.known)
        openedIdentity_ = sourceFileIdentity(openedStatus_.device, openedStatus_.inode, openedStatus_.size,
                                             openedStatus_.writeSeconds, openedStatus_.writeNanoseconds);
    if (converted_ && !openedIdentity_.empty() && converted_(openedIdentity_))
        ZARVEL_THROW(OpenSource_Converted,
                     "@data-converter.open-source.converted{The source file \"%\" was converted by an "
                     "earlier run};",
                     sourcePath_);
    if (reader.getLogType() != DataLog::LogTypeRaw) {
        const std::string type = reader.getMeta("log.type");
        ZARVEL_THROW(OpenSource_NotRawLog,
                     "@data-converter.open-source.not-raw{The source file \"%\" is a data log of type \"%\", "
                     "not a raw data log};",
                     sourcePath_, type);
    }
    if (reader.isSignatureInvalid())
        logger_.error("@data-converter.open-source.invalid-signature{The signature of the source file \"%\" "
                      "does not verify (wrong keys, or the file was changed after it was signed); it is "
                      "converted all the same};",
                      ParamStream::of(sourcePath_));
    held.kept = true;
}

void IDataConverter::toRoot() {
    // Before the first file no root is set up.
    if (!rootNode_.getName().empty())
        rootNode_.root();
}

void IDataConverter::closeSource(DataLog& reader, const char* failedTemplate,
                                 ZarvelCorelib::Logger& logger) const {
    if (!reader.closeFile(true))
        logger.error(failedTemplate, ParamStream::of(sourcePath_));
}

void IDataConverter::abandonSource(DataLog& reader, ZarvelCorelib::Logger& logger) {
    if (!reader.hasFile())
        return;
    try {
        reader.closeFile(true);
    } catch (const Exception& error) {
        try {
            logger.error(error);
        } catch (...) {
            // A log that fails as well changes nothing: the file is closed.
        }
    }
}

Node& IDataConverter::toFileNode() {
    // Untraced, the file node found once for the source file is moved to again directly:
    // children are only ever appended, so the first child of that name stays the same.
    if (fileNodeKnown_ && !Node::isTracing() && fileNodePath_ == sourcePath_)
        return rootNode_.moveTo(&fileNode_).refresh();
    rootNode_.root().firstChild(sourcePath_);
    fileNode_ = rootNode_;
    fileNodePath_ = sourcePath_;
    fileNodeKnown_ = true;
    return rootNode_;
}

Node& IDataConverter::toFileChild(const std::string& name) {
    return toFileNode().firstChild(name);
}

bool IDataConverter::compareFileNodes(const Node& a, const Node& b) {
    Node metaA = a;
    Node metaB = b;
    try {
        metaA.firstChild("meta");
        metaB.firstChild("meta");
    } catch (const Node::Node_NoChild&) {
        return false;
    }
    return sortKey(metaA) < sortKey(metaB);
}

void IDataConverter::sortFileNodes(std::vector<Node>& files) {
    if (Node::isTracing()) {
        // Every comparison's moves are traced as they always were.
        std::stable_sort(files.begin(), files.end(), compareFileNodes);
        return;
    }
    // The same comparisons on keys worked out beforehand give the same order. The keys are
    // kept one after another in one text.
    struct Keyed {
        bool hasMeta;
        std::size_t keyStart;
        std::size_t keyEnd;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(files.size());
    std::string keys;
    keys.reserve(32 * files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        Node meta = files[index];
        Keyed entry{false, keys.size(), keys.size(), index};
        try {
            meta.firstChild("meta");
            entry.hasMeta = true;
            appendSortKey(meta, keys);
            entry.keyEnd = keys.size();
        } catch (const Node::Node_NoChild&) {
            // Neither less nor greater than any other file node.
        }
        keyed.push_back(entry);
    }
    const auto less = [&keys](const Keyed& a, const Keyed& b) {
        const std::string_view all = keys;
        return a.hasMeta && b.hasMeta &&
               all.substr(a.keyStart, a.keyEnd - a.keyStart) < all.substr(b.keyStart, b.keyEnd - b.keyStart);
    };
    // Where every file node has "meta" the order is one of the keys, and files listed in it
    // already (as the names of one host's files, which carry the time, put them) keep it.
    const bool allHaveMeta =
        std::all_of(keyed.begin(), keyed.end(), [](const Keyed& entry) { return entry.hasMeta; });
    if (allHaveMeta && std::is_sorted(keyed.begin(), keyed.end(), less))
        return;
    std::stable_sort(keyed.begin(), keyed.end(), less);
    std::vector<Node> sorted;
    sorted.reserve(files.size());
    for (const Keyed& entry : keyed)
        sorted.push_back(files[entry.index]);
    files.swap(sorted);
}

bool IDataConverter::isNormalised(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return false;
    // The characters that end a part or keep a path from being normalised, looked up by
    // their byte value: the rest of a part is passed over with one look each.
    struct Stops {
        bool at[256] = {};
        constexpr Stops() : at() { at['/'] = at['\\'] = at['%'] = at['$'] = true; }
    };
    static constexpr Stops stops;
    const char* const text = path.data();
    const std::size_t size = path.size();
    std::size_t partStart = text[0] == '/' ? 1 : 0;
    for (std::size_t at = partStart;; ++at) {
        while (at < size && !stops.at[static_cast<unsigned char>(text[at])])
            ++at;
        // The end of the path ends its last part.
        if (at < size && text[at] != '/')
            return false;
        const std::string_view part(text + partStart, at - partStart);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (at == size)
            return true;
        partStart = at + 1;
    }
}

void IDataConverter::sourceMetaValues(const ZarvelCorelib::DataCommons& commons, std::string_view* values) {
    for (std::size_t n = 0; n < 6; ++n)
        values[n] = std::string_view();
    // A meta block has few entries: each is compared with the keys (a comparison with a
    // literal is cheaper than a step of a look-up by key).
    for (const auto& [name, value] : commons.getMetaMap()) {
        const std::string_view key = name;
        const int n = key == "source.collection-interval" ? 0
                      : key == "source.domain"            ? 1
                      : key == "source.host"              ? 2
                      : key == "source.os"                ? 3
                      : key == "source.time"              ? 4
                      : key == "source.tz"                ? 5
                                                          : -1;
        if (n >= 0)
            values[n] = value;
    }
}

bool IDataConverter::openedStatusApplies() const {
    return openedStatus_.known && !openedPath_.empty() && openedPath_ == sourcePath_;
}

bool IDataConverter::sourceExists() const {
    return openedStatusApplies() || FileTools::fileExists(sourcePath_);
}

void IDataConverter::sourceTimes(std::string& created, std::string& lastModified) const {
    const bool opened = openedStatusApplies();
    created =
        StringTools::toString(opened ? openedStatus_.birthTime() : FileTools::getCreationTime(sourcePath_));
    lastModified =
        StringTools::toString(opened ? openedStatus_.writeTime() : FileTools::getLastWriteTime(sourcePath_));
}

void IDataConverter::logDebug(const char* text, const std::string* parameter) {
    // The entry is built only when it can be written.
    if (!logger_.isDebugEnabled())
        return;
    if (parameter != nullptr)
        logger_.debug(text, ParamStream::of(*parameter));
    else
        logger_.debug(text);
}

namespace {

void appendSortKey(const Node& meta, std::string& keys) {
    // Both values are read in one pass over the attribute list.
    static const Node::AttributeName names[] = {Node::AttributeName("host"), Node::AttributeName("time")};
    std::string_view values[2];
    meta.attributeTexts(names, values, 2);
    const std::string_view host = values[0], time = values[1];
    keys.append(host);
    keys.append(std::max<std::size_t>(time.size(), 16) - time.size(), '0');
    keys.append(time);
}

std::string sortKey(const Node& meta) {
    std::string key;
    appendSortKey(meta, key);
    return key;
}

} // namespace

} // namespace Zarvel
