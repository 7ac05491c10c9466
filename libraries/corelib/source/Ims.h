#pragma once
// The process-wide in-process message bus. Agents set hooks (glob patterns on the three
// type texts of a message) in one of three tiers; a message is delivered synchronously in
// the sender's thread, tier 0 first, to every matching hook until a handler answers
// "handled, stop". The hook tables are guarded by a re-entrant ThreadLock; handlers run
// without it, so a handler may send messages and set or remove hooks.

#include "Exception.h"
#include "ImsMessage.h"
#include "ThreadLock.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ZarvelCorelib {

class ImsAgent;

class Ims {
public:
    ZARVEL_ERROR_CLASS(Ims_OutOfMemory);
    ZARVEL_ERROR_CLASS(Hook_Duplicate);

    static constexpr int tierCount = 3;

    // The process's bus, created on first use and never destroyed.
    static Ims& instance();

    // A bus of its own (the process's bus is instance()).
    Ims();
    virtual ~Ims();
    Ims(const Ims&) = delete;
    Ims& operator=(const Ims&) = delete;

    // Sets a hook and returns its id; Hook_Duplicate when the agent already has a hook with
    // this pattern. A tier outside 0 to 2 is taken as the nearest of them.
    std::uint64_t setHook(ImsAgent* agent, bool once, const std::string& generalGlob,
                          const std::string& groupGlob, const std::string& messageGlob, int tier);
    // True when the hook existed and is gone.
    bool removeHook(std::uint64_t id);
    // Delivers to the matching hooks; true when some handler answered 2 or 3.
    bool send(const ImsMessage& message);
    // Every non-empty glob of the pattern matches the corresponding text of the message.
    static bool matches(const ImsMessage& pattern, const ImsMessage& message);

    // Removes every hook of the agent from this bus; the number removed.
    std::size_t removeAgentHooks(const ImsAgent* agent);
    // Removes every hook of the agent from every bus of the process (an agent that goes
    // away must leave no hook that points to it).
    static void forgetAgent(const ImsAgent* agent);

    std::size_t hookCount();

    // Log entries ("debug", "debug" or "functional", level) above this level reach no
    // receiver that would take them, so loggers skip them before building them. A declared
    // log writer takes the entries up to its own level; any other hook that can hear entries
    // takes every level.
    static constexpr int noLogDemand = INT_MIN;
    int logEntryDemand() const { return logEntryDemand_.load(std::memory_order_relaxed); }
    // Declares the agent a log writer that takes the entries up to `level` (noLogDemand:
    // none); its hooks then add no demand of their own. removeAgentHooks forgets it.
    void setLogWriterLevel(const ImsAgent* writer, int level);

private:
    struct Hook {
        std::uint64_t id;
        ImsAgent* agent;
        ImsMessage pattern;
        bool once;
        int tier;
        // The pattern matches log entries of some level.
        bool hearsLogEntries;
    };
    // Patterns ordered by general, then group, then message glob (plain byte order).
    struct PatternLess {
        bool operator()(const ImsMessage& left, const ImsMessage& right) const;
    };
    using TierMap = std::map<ImsMessage, std::set<std::uint64_t>, PatternLess>;

    // Takes the id out of its pattern's set in the tier the hook was set in and deletes
    // the record; the caller holds the lock.
    void eraseHook(std::map<std::uint64_t, Hook>::iterator hook);
    void deliverTier(int tier, const ImsMessage& message, int& result, std::vector<std::uint64_t>& toRemove);
    // Works out logEntryDemand_ again after a hook or a writer changed; the caller holds the lock.
    void updateLogDemand();

    std::map<std::uint64_t, Hook> hooks_;
    // Each tier's table is replaced, never changed in place, so a send takes its snapshot
    // by sharing the current table instead of copying it: hooks change rarely, messages
    // (every log entry) are sent all the time.
    std::shared_ptr<const TierMap> tiers_[tierCount];
    // The declared log writers and the highest level each takes.
    std::map<const ImsAgent*, int> logWriters_;
    std::atomic<int> logEntryDemand_{noLogDemand};
    ThreadLock lock_;
};

} // namespace ZarvelCorelib
