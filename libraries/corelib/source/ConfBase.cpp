/*
 * Keeps a tree of configuration nodes in memory and answers bus messages about it. A hooked
 * message passes from handleHookedMessage to handleMessage, which picks a handler by group; the
 * handler casts the parameter to the class it expects and, for queries and raw paths, writes the
 * answer back into it. Data messages replace or extend the tree, and keyword messages fill the map
 * that path lookups expand. Text values are stored with their ${path} references and expanded on
 * each read, so a later change of a referenced node shows up in them.
 */
#include "ConfBase.h"

#include "ConfDataParam.h"
#include "ConfKeywordParam.h"
#include "DateTime.h"
#include "DateTimeDetails.h"
#include "TimeSpan.h"
#include "TimeZone.h"

#include <list>

namespace ZarvelCorelib {

namespace {

void throwTooLarge() {
    throw ConfBase::ProcessString_TooLarge(
        "@conf-base.process-string.too-large{Expansion of configuration references exceeds its limits};");
}

} // namespace

const char* const ConfBase::circularReferenceText = "[ERROR:CIRCULAR-REFERENCE]";
const char* const ConfBase::tooLargeText = "[ERROR:EXPANSION-TOO-LARGE]";

ConfBase::ConfBase() : ImsAgent("conf-base") {
    logger_.setModule("confbase");
    try {
        queryHook_ = setMessageHook(false, "conf", "query", "", 1);
        dataHook_ = setMessageHook(false, "conf", "data", "", 1);
        keywordHook_ = setMessageHook(false, "conf", "keyword", "", 1);
        rawPathHook_ = setMessageHook(false, "conf", "rawpath", "", 1);
    } catch (const Exception& error) {
        throw ConfBase_FailedToSetHooks(ZARVEL_LOGSRC, error);
    }
}

ConfBase::~ConfBase() {
    // An exception leaving a destructor ends the program, so a failed removal is swallowed.
    try {
        removeMessageHook(queryHook_);
        removeMessageHook(dataHook_);
        removeMessageHook(keywordHook_);
        removeMessageHook(rawPathHook_);
    } catch (const Exception&) {
    }
}

int ConfBase::handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) {
    if (hookId != queryHook_ && hookId != dataHook_ && hookId != keywordHook_ && hookId != rawPathHook_)
        return NotHandled;
    return handleMessage(message);
}

int ConfBase::handleMessage(const ImsMessage& message) {
    if (message.generalType != "conf")
        return NotHandled;
    if (message.groupType == "query")
        return query(message);
    if (message.groupType == "data")
        return cache(message);
    if (message.groupType == "keyword")
        return registerKeyword(message);
    if (message.groupType == "rawpath")
        return processPath(message);
    return NotHandled;
}

int ConfBase::query(const ImsMessage& message) {
    logger_.trace("ConfBase::query: Handling incoming message");
    logger_.trace("ConfBase::query: Extacting query details from message");
    ConfQueryParam* parameter = dynamic_cast<ConfQueryParam*>(message.parameter);
    // dynamic_cast gives null both for a missing parameter and for one of another class, so either
    // is declined instead of misread.
    if (!parameter)
        return NotHandled;
    return parameter->set ? set(*parameter) : get(*parameter);
}

// Only a successful read returns HandledStop; every failure returns Handled, and the asker learns
// the reason from parameter.result. The parameter has to arrive with ResultNone, because that
// value is what shows that copyValue met no error.
int ConfBase::get(ConfQueryParam& parameter) {
    logger_.trace("ConfBase::get: Path=\"%\"", ParamStream::of(parameter.path));
    if (!cache_) {
        parameter.result = ConfQueryParam::ResultNotFound;
        return Handled;
    }
    ConfNodePtr node = findNode(parameter.path);
    if (!node) {
        parameter.result = ConfQueryParam::ResultNotFound;
    } else if (parameter.valueType == ConfTypeSubEntries || parameter.valueType == node->getType()) {
        // Child names can be asked of a node of any type; otherwise the types must be equal, so an
        // int node read as uint gives ResultWrongType.
        copyValue(parameter, *node);
        if (parameter.result == ConfQueryParam::ResultNone) {
            parameter.result = ConfQueryParam::ResultDone;
            return HandledStop;
        }
    } else {
        parameter.result = ConfQueryParam::ResultWrongType;
    }
    return Handled;
}

int ConfBase::set(ConfQueryParam& parameter) {
    logger_.trace("ConfBase::set: Path=\"%\"", ParamStream::of(parameter.path));
    // createNode works directly on the top node, so a base that has received no data gets one
    // first.
    if (!cache_)
        cache_ = ConfNode::createRoot();
    if (parameter.valueType == ConfTypeCreate)
        createNode(parameter);
    else if (parameter.valueType == ConfTypeRemove)
        removeNode(parameter);
    else
        setValue(parameter);
    return Handled;
}

int ConfBase::cache(const ImsMessage& message) {
    logger_.debug("ConfBase::cache: Handling incoming message");
    logger_.trace("ConfBase::cache: Unstreaming cache message data");
    ConfDataParam* parameter = dynamic_cast<ConfDataParam*>(message.parameter);
    if (!parameter || !parameter->stream)
        return NotHandled;
    // Read from the start of a copy: the sender's stream stays as it is for every receiver.
    StringStream reader(parameter->stream->getText());
    // The data is built into a separate tree, so an error during deserialize leaves the current
    // cache as it was.
    ConfNodePtr tree = ConfNode::createRoot();
    tree->deserialize(reader);
    // A top node without a name gives way entirely, even without "clear-old". With no cache at all
    // the tree takes the merge path, into a fresh top node.
    if (message.messageType == "clear-old" || (cache_ && cache_->getName().empty())) {
        cache_ = tree;
        logger_.debug("ConfBase::cache: Replaced old configuration data");
        return Handled;
    }
    if (!mergeTree(tree)) {
        logger_.warning(
            "@config.cache.merge{Failed to merge new configuration data with old}; (New data stream: %)",
            ParamStream::of(parameter->stream->getText()));
        return NotHandled;
    }
    logger_.debug("ConfBase::cache: Merged new configuration data with old");
    return Handled;
}

bool ConfBase::mergeTree(const ConfNodePtr& tree) {
    if (!cache_)
        cache_ = ConfNode::createRoot();
    return cache_->merge(*tree);
}

int ConfBase::registerKeyword(const ImsMessage& message) {
    logger_.trace("ConfBase::registerKeyword: Handling incoming message");
    logger_.trace("ConfBase::registerKeyword: Extacting keyword details from message");
    ConfKeywordParam* parameter = dynamic_cast<ConfKeywordParam*>(message.parameter);
    if (!parameter)
        return NotHandled;
    logger_.trace("ConfBase::registerKeyword: Keyword=\"%\", Path=\"%\"",
                  ParamStream::of(parameter->first, parameter->second));
    // Registering a keyword again replaces its path, and later lookups use the new one.
    keywords_[parameter->first] = parameter->second;
    return Handled;
}

int ConfBase::processPath(const ImsMessage& message) {
    logger_.trace("ConfBase::processPath: Handling incoming message");
    logger_.trace("ConfBase::processPath: Extacting path details from message");
    ConfKeywordParam* parameter = dynamic_cast<ConfKeywordParam*>(message.parameter);
    if (!parameter)
        return NotHandled;
    logger_.trace("ConfBase::processPath: Raw path=\"%\"", ParamStream::of(parameter->first));
    parameter->second = expandKeywords(parameter->first);
    return Handled;
}

// Walks the text once, switching between plain text and keyword at each percent sign. With "base"
// registered as "app.main", "%base%.port" becomes "app.main.port". An inserted path is not scanned
// again, so a percent sign in it stays literal.
std::string ConfBase::expandKeywords(const std::string& text) const {
    std::string result, keyword;
    bool inside = false;
    for (char c : text) {
        if (!inside) {
            if (c == '%') {
                inside = true;
                keyword.clear();
            } else {
                result += c;
            }
        } else if (c == '%') {
            auto found = keywords_.find(keyword);
            // An unknown keyword goes back with both its percent signs, so "%x%" stays "%x%".
            result += found != keywords_.end() ? found->second : "%" + keyword + "%";
            inside = false;
        } else {
            keyword += c;
        }
    }
    return result;
}

ConfNodePtr ConfBase::findNode(const std::string& path) const {
    if (!cache_)
        return ConfNodePtr();
    if (path.empty())
        return cache_;
    return cache_->findNode(expandKeywords(path));
}

void ConfBase::createNode(ConfQueryParam& parameter) {
    if (parameter.path.empty()) {
        parameter.result = ConfQueryParam::ResultInvalidPath;
        return;
    }
    ConfNodePtr node = cache_->getOrCreateNode(expandKeywords(parameter.path), parameter.creationType);
    if (!node || node == cache_) {
        parameter.result = ConfQueryParam::ResultInvalidPath;
        return;
    }
    if (parameter.description && !parameter.description->empty())
        node->setAttribute("description", *parameter.description);
    parameter.result = ConfQueryParam::ResultDone;
}

void ConfBase::removeNode(ConfQueryParam& parameter) {
    ConfNodePtr node = findNode(parameter.path);
    // A node that does not exist gives ResultInvalidPath here, not ResultNotFound as in get and
    // setValue. The top node is refused because removal goes through the parent.
    if (!node || node == cache_) {
        parameter.result = ConfQueryParam::ResultInvalidPath;
        return;
    }
    try {
        node->getParent()->removeChild(node->getName());
        parameter.result = ConfQueryParam::ResultDone;
    } catch (const Exception&) {
        parameter.result = ConfQueryParam::ResultFailedToRemove;
    }
}

// Writes only to an existing node of exactly the given type; it neither creates nor converts. The
// value is an untyped pointer, so the sender has to point it at the C++ type that the case reads:
// int64_t for ConfTypeInt, not int.
void ConfBase::setValue(ConfQueryParam& parameter) {
    ConfNodePtr node = findNode(parameter.path);
    if (!node) {
        parameter.result = ConfQueryParam::ResultNotFound;
        return;
    }
    if (node->getType() != parameter.valueType) {
        parameter.result = ConfQueryParam::ResultWrongType;
        return;
    }
    switch (parameter.valueType) {
    case ConfTypeBool:
        node->setBool(*static_cast<const bool*>(parameter.value));
        break;
    case ConfTypeInt:
        node->setInt(*static_cast<const int64_t*>(parameter.value));
        break;
    case ConfTypeUInt:
        node->setUInt(*static_cast<const uint64_t*>(parameter.value));
        break;
    case ConfTypeFloat:
        node->setFloat(*static_cast<const double*>(parameter.value));
        break;
    case ConfTypeString:
        node->setString(*static_cast<const std::string*>(parameter.value));
        break;
    case ConfTypeTimeZone:
        node->setTimeZone(*static_cast<const TimeZone*>(parameter.value));
        break;
    case ConfTypeTimeSpan:
        node->setTimeSpan(*static_cast<const TimeSpan*>(parameter.value));
        break;
    case ConfTypeDir:
        node->setDir(*static_cast<const std::string*>(parameter.value));
        break;
    case ConfTypeFile:
        node->setFile(*static_cast<const std::string*>(parameter.value));
        break;
    case ConfTypeList: {
        // A list may come as one string or as a std::list, and "ltype" says which of them the
        // value points at; casting to the other would misread memory. An absent or different kind
        // leaves the node alone.
        auto kind = parameter.attributes.find("ltype");
        std::string ltype = kind == parameter.attributes.end() ? std::string() : kind->second;
        if (ltype == "str")
            node->setList(*static_cast<const std::string*>(parameter.value), parameter.separator);
        else if (ltype == "list")
            node->setList(*static_cast<const std::list<std::string>*>(parameter.value), parameter.separator);
        else
            parameter.result = ConfQueryParam::ResultBadListKind;
        break;
    }
    default:
        // Outside 1 to 12, and datetime and time-of-day, which have no setter.
        parameter.result = ConfQueryParam::ResultUnknownType;
        break;
    }
    // Keeps a failure set in the switch from being overwritten by success.
    if (parameter.result == ConfQueryParam::ResultNone)
        parameter.result = ConfQueryParam::ResultDone;
}

std::string ConfBase::expandedText(const std::string& text, const ConfNode& node) const {
    // References are written from below the top node, so the first part of the node's path is cut:
    // "conf.dir.a" becomes "dir.a". Starting the set with it catches a value that leads back to
    // itself. If "dir.a" holds "${dir.b}" and "dir.b" holds "${dir.a}", reading "dir.a" adds
    // "dir.b", meets "dir.a" again and gives circularReferenceText for the whole value.
    std::string ownPath = node.getPath();
    std::size_t dot = ownPath.find('.');
    std::set<std::string> expanding;
    expanding.insert(dot == std::string::npos ? std::string() : ownPath.substr(dot + 1));
    try {
        return processString(text, expanding);
    } catch (const ProcessString_CircularReference&) {
        return circularReferenceText;
    } catch (const ProcessString_TooLarge&) {
        return tooLargeText;
    }
}

void ConfBase::copyValue(ConfQueryParam& parameter, const ConfNode& node) const {
    switch (parameter.valueType) {
    case ConfTypeBool:
        *static_cast<bool*>(parameter.value) = node.getBool();
        break;
    case ConfTypeInt:
        *static_cast<int64_t*>(parameter.value) = node.getInt();
        break;
    case ConfTypeUInt:
        *static_cast<uint64_t*>(parameter.value) = node.getUInt();
        break;
    case ConfTypeFloat:
        *static_cast<double*>(parameter.value) = node.getFloat();
        break;
    case ConfTypeString:
        *static_cast<std::string*>(parameter.value) = expandedText(node.getString(), node);
        break;
    // Dates and times of day leave as milliseconds in an int64_t, so the asker must not pass a
    // date object to be filled.
    case ConfTypeDateTime:
        *static_cast<int64_t*>(parameter.value) = static_cast<int64_t>(node.getDateTime().getMilliseconds());
        break;
    case ConfTypeTimeOfDay:
        *static_cast<int64_t*>(parameter.value) = static_cast<int64_t>(node.getTimeOfDay().toMilliseconds());
        break;
    case ConfTypeTimeZone:
        *static_cast<TimeZone*>(parameter.value) = node.getTimeZone();
        break;
    case ConfTypeTimeSpan:
        *static_cast<TimeSpan*>(parameter.value) = node.getTimeSpan();
        break;
    case ConfTypeDir:
        *static_cast<std::string*>(parameter.value) = expandedText(node.getDir(), node);
        break;
    case ConfTypeFile:
        *static_cast<std::string*>(parameter.value) = expandedText(node.getFile(), node);
        break;
    // List elements and child names are handed over as the node gives them; references are
    // expanded here only in string, dir and file values.
    case ConfTypeList:
        *static_cast<std::list<std::string>*>(parameter.value) = node.getList();
        break;
    case ConfTypeSubEntries:
        *static_cast<std::list<std::string>*>(parameter.value) = node.getChildNames();
        break;
    default:
        parameter.result = ConfQueryParam::ResultUnknownType;
        break;
    }
}

std::string ConfBase::processString(const std::string& text, std::set<std::string>& expanding) const {
    // Each outermost call starts a fresh budget and the nested calls share it, so the reference
    // limit holds for the expansion as a whole.
    Budget budget;
    return processString(text, expanding, budget);
}

std::string ConfBase::processString(const std::string& text, std::set<std::string>& expanding,
                                    Budget& budget) const {
    std::size_t start = text.find("${");
    if (start == std::string::npos)
        return text;
    std::string result;
    std::size_t done = 0;
    // done marks how far the source text has been used. For "a${x}b", start is 1, end is 4, the
    // name has 4 - 1 - 2 = 1 character and done becomes 5, where the search goes on; inserted text
    // is not searched again.
    while (start != std::string::npos) {
        result.append(text, done, start - done);
        std::size_t end = text.find('}', start + 2);
        if (end == std::string::npos) {
            // An unclosed reference is plain text: the tail from its "${" is appended after the
            // loop.
            done = start;
            break;
        }
        std::string name = text.substr(start + 2, end - start - 2);
        done = end + 1;
        // Counted before the lookup, so unknown names count too; the 10000th reference passes and
        // the next one throws. The size bound alone is not enough: in a chain of nodes that each
        // name the next twice, ending in an empty text, the work doubles per level while the
        // result stays empty. Thirteen such levels make 2 + 4 + 8 and so on up to 8192, together
        // 16382 references.
        if (++budget.references > maxExpandedReferences)
            throwTooLarge();
        ConfNodePtr node = findNode(name);
        if (!node) {
            result += "${" + name + "}";
        } else if (node->getType() == ConfTypeString || node->getType() == ConfTypeDir ||
                   node->getType() == ConfTypeFile) {
            if (expanding.count(name))
                throw ProcessString_CircularReference();
            expanding.insert(name);
            result += processString(node->getAsString(), expanding, budget);
            // Taken out again once expanded, so "${a}${a}" is a repetition and not a cycle.
            expanding.erase(name);
        } else {
            result += node->getAsString();
        }
        // Checked after each piece, so a large value named many times stops the loop early instead
        // of growing to the end.
        if (result.size() > maxExpandedSize)
            throwTooLarge();
        start = text.find("${", done);
    }
    result.append(text, done, std::string::npos);
    if (result.size() > maxExpandedSize)
        throwTooLarge();
    return result;
}

} // namespace ZarvelCorelib
