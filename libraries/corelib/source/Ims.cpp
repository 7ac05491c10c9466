/*
 * Passes messages to agents that have set hooks on them by wildcard patterns. A send goes through
 * the tiers in rising order and offers the message to the matching hooks until one answers
 * HandledStop. Two tables are kept in step under the bus lock: the hooks by id, and for each tier
 * a map from pattern to ids. Tier maps are replaced by changed copies and not edited in place, so
 * a delivery can walk one while hooks come and go. Hook and log writer changes also refresh the
 * level up to which log entries are wanted.
 */
#include "Ims.h"

#include "ImsAgent.h"
#include "StringTools.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace ZarvelCorelib {
namespace {

// Every bus of the process, so that an agent that goes away can take its hooks off all
// of them. Made on first use and never destroyed: agents are still destroyed during
// static destruction.
struct BusRegistry {
    std::mutex mutex;
    // The pointers are borrowed: a bus enters itself in its constructor and leaves in its
    // destructor, both under the mutex.
    std::set<Ims*> buses;
};

BusRegistry& registry() {
    static BusRegistry* const buses = new BusRegistry();
    return *buses;
}

// The result is used as an index into the tier array, so out-of-range values move to the nearest
// end: -3 becomes 0.
int validTier(int tier) {
    if (tier < 0)
        return 0;
    if (tier >= Ims::tierCount)
        return Ims::tierCount - 1;
    return tier;
}

// Handled makes send return true but lets later hooks hear the message; HandledStop also ends the
// delivery. Agents answer with plain ints, and any other value has no effect on the result.
enum HandlerResult { NotHandled = 1, Handled = 2, HandledStop = 3 };

// The pattern hears log entries of some level: it matches their general type and one of
// their two group types (below info and from info on). Its level glob is left aside.
bool hearsLogEntries(const ImsMessage& pattern) {
    // An empty pattern part matches everything, so leaving out the message type removes the level
    // from the comparison.
    const ImsMessage anyLevel(pattern.generalType, pattern.groupType, "", nullptr);
    return Ims::matches(anyLevel, ImsMessage("debug", "functional", "", nullptr)) ||
           Ims::matches(anyLevel, ImsMessage("debug", "debug", "", nullptr));
}

} // namespace

bool Ims::PatternLess::operator()(const ImsMessage& left, const ImsMessage& right) const {
    if (left.generalType != right.generalType)
        return left.generalType < right.generalType;
    if (left.groupType != right.groupType)
        return left.groupType < right.groupType;
    return left.messageType < right.messageType;
}

Ims& Ims::instance() {
    static Ims* const bus = new (std::nothrow) Ims();
    if (bus == nullptr)
        throw Ims_OutOfMemory(outOfMemoryTemplate, ZARVEL_LOGSRC);
    return *bus;
}

Ims::Ims() {
    // Each tier starts with an empty map rather than a null pointer, so the other methods can
    // dereference it without a check.
    for (auto& tierMap : tiers_)
        tierMap = std::make_shared<const TierMap>();
    BusRegistry& buses = registry();
    std::lock_guard<std::mutex> guard(buses.mutex);
    buses.buses.insert(this);
}

Ims::~Ims() {
    BusRegistry& buses = registry();
    std::lock_guard<std::mutex> guard(buses.mutex);
    buses.buses.erase(this);
}

std::uint64_t Ims::setHook(ImsAgent* agent, bool once, const std::string& generalGlob,
                           const std::string& groupGlob, const std::string& messageGlob, int tier) {
    tier = validTier(tier);
    ImsMessage pattern(generalGlob, groupGlob, messageGlob, nullptr);
    ThreadLockGuard guard(lock_);
    for (const auto& tierMap : tiers_) {
        auto entry = tierMap->find(pattern);
        if (entry == tierMap->end())
            continue;
        for (std::uint64_t id : entry->second) {
            auto hook = hooks_.find(id);
            if (hook != hooks_.end() && hook->second.agent == agent)
                ZARVEL_THROW(Hook_Duplicate,
                             "@ims.hook.duplicate{Trying to set a hook identical to a hook already set};");
        }
        break;
    }
    // The new id is one above the highest in use. With 1, 2 and 3 set, removing 2 leads to 4, but
    // removing 3 hands out 3 again, so an id identifies a hook only while that hook is set.
    const std::uint64_t id = hooks_.empty() ? 1 : hooks_.rbegin()->first + 1;
    hooks_[id] = Hook{id, agent, pattern, once, tier, hearsLogEntries(pattern)};
    // The change is made on a copy, and only the pointer is swapped. A delivery that holds the old
    // map goes on reading it undisturbed.
    auto updated = std::make_shared<TierMap>(*tiers_[tier]);
    (*updated)[pattern].insert(id);
    tiers_[tier] = std::move(updated);
    updateLogDemand();
    return id;
}

// Must be called with the bus lock held; the iterator is invalid afterwards.
void Ims::eraseHook(std::map<std::uint64_t, Hook>::iterator hook) {
    // The id leaves the tier that the hook was set in. Taking it out of another tier that
    // holds the same pattern would leave it behind in its own, where a later hook given the
    // same id would receive this hook's messages.
    std::shared_ptr<const TierMap>& current = tiers_[hook->second.tier];
    auto found = current->find(hook->second.pattern);
    if (found != current->end() && found->second.count(hook->first) != 0) {
        auto updated = std::make_shared<TierMap>(*current);
        auto entry = updated->find(hook->second.pattern);
        entry->second.erase(hook->first);
        if (entry->second.empty())
            updated->erase(entry);
        current = std::move(updated);
    }
    // Saved first, because the erase destroys the hook it is read from.
    const bool hearsEntries = hook->second.hearsLogEntries;
    hooks_.erase(hook);
    if (hearsEntries)
        updateLogDemand();
}

bool Ims::removeHook(std::uint64_t id) {
    ThreadLockGuard guard(lock_);
    auto hook = hooks_.find(id);
    if (hook == hooks_.end())
        return false;
    eraseHook(hook);
    return true;
}

std::size_t Ims::removeAgentHooks(const ImsAgent* agent) {
    ThreadLockGuard guard(lock_);
    std::size_t removed = 0;
    for (auto hook = hooks_.begin(); hook != hooks_.end();) {
        // The successor is fetched before the erase, which invalidates the iterator to the erased
        // hook but no other.
        auto next = std::next(hook);
        if (hook->second.agent == agent) {
            eraseHook(hook);
            ++removed;
        }
        hook = next;
    }
    if (logWriters_.erase(agent) != 0)
        updateLogDemand();
    return removed;
}

// The registry mutex is held while each bus takes its own lock. Code that needs both must take
// them in this order, or two threads could block each other.
void Ims::forgetAgent(const ImsAgent* agent) {
    BusRegistry& buses = registry();
    std::lock_guard<std::mutex> guard(buses.mutex);
    for (Ims* bus : buses.buses)
        bus->removeAgentHooks(agent);
}

std::size_t Ims::hookCount() {
    ThreadLockGuard guard(lock_);
    return hooks_.size();
}

void Ims::setLogWriterLevel(const ImsAgent* writer, int level) {
    ThreadLockGuard guard(lock_);
    logWriters_[writer] = level;
    updateLogDemand();
}

// Called with the bus lock held. The demand is the highest level of the log writers, but one hook
// that hears log entries and belongs to no writer raises it to INT_MAX, since no level is known
// for its agent. Hooks of a registered writer do not count, as its level already speaks for them.
void Ims::updateLogDemand() {
    int demand = noLogDemand;
    for (const auto& writer : logWriters_)
        demand = std::max(demand, writer.second);
    for (const auto& hook : hooks_) {
        if (hook.second.hearsLogEntries && logWriters_.count(hook.second.agent) == 0) {
            demand = INT_MAX;
            break;
        }
    }
    // Relaxed order is enough because the number stands alone and no other data is published
    // through it.
    logEntryDemand_.store(demand, std::memory_order_relaxed);
}

bool Ims::matches(const ImsMessage& pattern, const ImsMessage& message) {
    if (!pattern.generalType.empty() && !StringTools::wildcardMatch(message.generalType, pattern.generalType))
        return false;
    if (!pattern.groupType.empty() && !StringTools::wildcardMatch(message.groupType, pattern.groupType))
        return false;
    if (!pattern.messageType.empty() && !StringTools::wildcardMatch(message.messageType, pattern.messageType))
        return false;
    return true;
}

void Ims::deliverTier(int tier, const ImsMessage& message, int& result,
                      std::vector<std::uint64_t>& toRemove) {
    std::shared_ptr<const TierMap> snapshot;
    {
        // The lock covers only the copying of the pointer. Hooks added to this tier afterwards are
        // not heard in this pass.
        ThreadLockGuard guard(lock_);
        snapshot = tiers_[tier];
    }
    for (const auto& entry : *snapshot) {
        if (result == HandledStop)
            return;
        if (!matches(entry.first, message))
            continue;
        for (std::uint64_t id : entry.second) {
            if (result == HandledStop)
                return;
            ImsAgent* agent = nullptr;
            bool once = false;
            {
                // Looked up under the lock: another thread may be changing the table.
                ThreadLockGuard guard(lock_);
                auto hook = hooks_.find(id);
                if (hook != hooks_.end()) {
                    agent = hook->second.agent;
                    once = hook->second.once;
                }
            }
            // The id came from the snapshot, so its hook may have been removed since; it is then
            // passed over.
            if (agent == nullptr)
                continue;
            // This method has released the lock by now, so the agent can set or remove hooks from
            // inside its handler.
            const int answer = agent->handleHookedMessage(id, message);
            if (answer == Handled || answer == HandledStop)
                result = answer;
            if (once && result != NotHandled)
                toRemove.push_back(id);
        }
    }
}

bool Ims::send(const ImsMessage& message) {
    int result = NotHandled;
    std::vector<std::uint64_t> toRemove;
    for (int tier = 0; tier < tierCount && result != HandledStop; ++tier)
        deliverTier(tier, message, result, toRemove);
    // One-time hooks are removed after the last tier. An id that is already gone does no harm,
    // since removeHook just returns false for it.
    for (std::uint64_t id : toRemove)
        removeHook(id);
    return result != NotHandled;
}

} // namespace ZarvelCorelib
