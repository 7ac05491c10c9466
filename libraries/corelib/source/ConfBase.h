#pragma once
// The process's configuration cache: a tree of ConfNode that the configuration file
// loader fills through ("conf", "data") and that answers ("conf", "query") messages, with
// "%keyword%" path keywords (("conf", "keyword"), ("conf", "rawpath")) and "${path}"
// references inside text values.

#include "ConfNode.h"
#include "ConfQueryParam.h"
#include "ImsAgent.h"
#include "Logger.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace ZarvelCorelib {

class ConfBase : public ImsAgent {
public:
    ZARVEL_ERROR_CLASS(ConfBase_FailedToSetHooks);
    ZARVEL_ERROR_CLASS(ProcessString_CircularReference);
    ZARVEL_ERROR_CLASS(ProcessString_TooLarge);

    // What a text value becomes when its references cannot be expanded.
    static const char* const circularReferenceText;
    static const char* const tooLargeText;
    // Bounds of one expansion of references: the size of the expanded text and the number
    // of references expanded (nested ones included).
    static const std::size_t maxExpandedSize = 1 << 20;
    static const unsigned maxExpandedReferences = 10000;

    ConfBase();
    ~ConfBase() override;

    int handleMessage(const ImsMessage& message) override;
    int handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) override;

    int query(const ImsMessage& message);
    int get(ConfQueryParam& parameter);
    int set(ConfQueryParam& parameter);
    int cache(const ImsMessage& message);
    int registerKeyword(const ImsMessage& message);
    int processPath(const ImsMessage& message);

    // The text with every "%keyword%" replaced by its registered path.
    std::string expandKeywords(const std::string& text) const;
    // The text with its "${path}" references expanded; `expanding` holds the names being
    // expanded. ProcessString_CircularReference on a cycle, ProcessString_TooLarge beyond
    // the bounds.
    std::string processString(const std::string& text, std::set<std::string>& expanding) const;
    // The node at a path below the top node (keywords expanded); the top node for "".
    ConfNodePtr findNode(const std::string& path) const;

    const ConfNodePtr& getCache() const { return cache_; }

private:
    struct Budget {
        std::size_t size = 0;
        unsigned references = 0;
    };
    std::string processString(const std::string& text, std::set<std::string>& expanding,
                              Budget& budget) const;
    void createNode(ConfQueryParam& parameter);
    void removeNode(ConfQueryParam& parameter);
    void setValue(ConfQueryParam& parameter);
    void copyValue(ConfQueryParam& parameter, const ConfNode& node) const;
    std::string expandedText(const std::string& text, const ConfNode& node) const;
    bool mergeTree(const ConfNodePtr& tree);

    Logger logger_;
    ConfNodePtr cache_;
    std::uint64_t queryHook_ = 0;
    std::uint64_t dataHook_ = 0;
    std::uint64_t keywordHook_ = 0;
    std::uint64_t rawPathHook_ = 0;
    std::map<std::string, std::string> keywords_;
};

} // namespace ZarvelCorelib
