// The message bus: which handlers run, in what order, with what result; hook ids, once
// hooks, duplicates, delivery during delivery, and sends from several threads.

#include "Ims.h"
#include "ImsAgent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ZarvelCorelib;

namespace {

// Records every hooked delivery in a shared journal and answers a fixed result.
class RecordingAgent : public ImsAgent {
public:
    // The agent keeps a reference to the journal, so the journal must be declared before the agent
    // and outlive it.
    RecordingAgent(const std::string& name, std::vector<std::string>& journal, int answer = Handled)
        : ImsAgent(name), journal_(journal), answer_(answer) {}

    // The name is written before onMessage runs. Entries of a nested send therefore follow the
    // outer one, and a handler that throws has still been recorded.
    int handleHookedMessage(std::uint64_t, const ImsMessage& message) override {
        journal_.push_back(getName());
        if (onMessage)
            onMessage(message);
        return answer_;
    }
    // Direct delivery leaves the journal alone, which lets a test tell it from delivery through a
    // hook.
    int handleMessage(const ImsMessage&) override { return answer_; }

    std::function<void(const ImsMessage&)> onMessage;

private:
    std::vector<std::string>& journal_;
    // On the bus 2 means handled, 3 means handled and stop, and any other number means not
    // handled.
    int answer_;
};

// The fields are filled by position in the tables: agent name, three globs, tier, answer.
struct HookSpec {
    std::string agent;
    std::string general, group, message;
    int tier;
    int answer;
};

// The position of a hook in the list also fixes its id, because each case starts with a new bus:
// the first hook gets 1, the next 2.
struct DeliveryCase {
    const char* title;
    std::vector<HookSpec> hooks;
    ImsMessage message;
    std::vector<std::string> expectedOrder;
    bool expectedResult;
};

TEST(ImsDelivery, HandlersRunInTierPatternAndIdOrderUntilStop) {
    const ImsMessage log("debug", "functional", "1", nullptr);
    // In the byte order case the empty glob sorts before "*", and "*" before "debug"; "debug" with
    // an empty group comes before "debug" with "f*". Agent d2 runs before d1 because it was set
    // first and has id 1 against 4. For the same reason "a*" stops the message before "abc" sees
    // it. A question mark needs exactly one character, so "debug?" misses "debug", and "?*" misses
    // an empty text.
    const std::vector<DeliveryCase> cases = {
        {"log entry reaches the functional hook only",
         {{"fn", "debug", "functional", "", 1, 2},
          {"dbg", "debug", "debug", "", 1, 2},
          {"lvl", "debug", "level", "", 1, 2}},
         log,
         {"fn"},
         true},
        {"no hook matches", {{"dbg", "debug", "debug", "", 1, 2}}, log, {}, false},
        {"globs with star and question mark",
         {{"a", "de*", "f?nctional", "?", 1, 2}, {"b", "*", "*", "2", 1, 2}, {"c", "debug?", "", "", 1, 2}},
         log,
         {"a"},
         true},
        {"empty globs match anything, an empty text matches only empty or star",
         {{"a", "", "", "", 1, 1},
          {"b", "debug", "functional", "*", 1, 1},
          {"c", "debug", "functional", "?*", 1, 1}},
         ImsMessage("debug", "functional", "", nullptr),
         {"a", "b"},
         false},
        {"tier 0 before tier 1 before tier 2",
         {{"t2", "debug", "", "", 2, 2}, {"t0", "debug", "", "", 0, 2}, {"t1", "debug", "", "", 1, 2}},
         log,
         {"t0", "t1", "t2"},
         true},
        {"within a tier patterns in byte order of their globs, then ids ascending",
         {{"d2", "debug", "", "", 1, 1},
          {"star", "*", "", "", 1, 1},
          {"empty", "", "", "", 1, 1},
          {"d1", "debug", "", "", 1, 1},
          {"dg", "debug", "f*", "", 1, 1}},
         log,
         {"empty", "star", "d2", "d1", "dg"},
         false},
        {"answer 3 in tier 0 keeps the message from later hooks and tiers",
         {{"first", "a*", "", "", 0, 3}, {"later", "abc", "", "", 0, 2}, {"t1", "", "", "", 1, 2}},
         ImsMessage("abc", "x", "y", nullptr),
         {"first"},
         true},
        {"answer 3 in tier 1 still follows everything of tier 0",
         {{"t0", "", "", "", 0, 1}, {"stop", "", "", "", 1, 3}, {"t2", "", "", "", 2, 2}},
         log,
         {"t0", "stop"},
         true},
        {"answers other than 2 and 3 count as not handled",
         {{"zero", "", "", "", 1, 0}, {"seven", "", "", "", 1, 7}, {"minus", "", "", "", 1, -1}},
         log,
         {"zero", "seven", "minus"},
         false},
        {"one handled answer among not handled ones makes the send handled",
         {{"a", "", "", "", 0, 1}, {"b", "", "", "", 1, 2}, {"c", "", "", "", 2, 1}},
         log,
         {"a", "b", "c"},
         true},
    };
    for (const DeliveryCase& c : cases) {
        SCOPED_TRACE(c.title);
        Ims bus;
        std::vector<std::string> journal;
        std::vector<std::unique_ptr<RecordingAgent>> agents;
        for (const HookSpec& hook : c.hooks) {
            // The bus is given a plain pointer, so each agent lives in its own allocation and
            // keeps its address when the vector grows.
            agents.push_back(std::make_unique<RecordingAgent>(hook.agent, journal, hook.answer));
            bus.setHook(agents.back().get(), false, hook.general, hook.group, hook.message, hook.tier);
        }
        EXPECT_EQ(bus.send(c.message), c.expectedResult);
        EXPECT_EQ(journal, c.expectedOrder);
    }
}

// The next id is the largest one in use plus one. Removing 3 leaves 2 as the largest, so 3 is
// given out again; removing 2 while 3 is set leaves a gap, and the next id is 4. An id is
// therefore not unique over the life of a bus, and a caller must not keep one after removing its
// hook.
TEST(ImsHooks, IdsStartAtOneAndFollowTheLargestInUse) {
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent agent("a", journal);
    EXPECT_EQ(bus.setHook(&agent, false, "g1", "", "", 1), 1u);
    EXPECT_EQ(bus.setHook(&agent, false, "g2", "", "", 1), 2u);
    EXPECT_EQ(bus.setHook(&agent, false, "g3", "", "", 1), 3u);
    EXPECT_TRUE(bus.removeHook(3));
    EXPECT_EQ(bus.setHook(&agent, false, "g4", "", "", 1), 3u);
    EXPECT_TRUE(bus.removeHook(2));
    EXPECT_EQ(bus.setHook(&agent, false, "g5", "", "", 1), 4u);
    EXPECT_FALSE(bus.removeHook(2));
    EXPECT_FALSE(bus.removeHook(99));
    EXPECT_EQ(bus.hookCount(), 3u);
}

TEST(ImsHooks, RemovingAHookTakesItOutOfItsOwnTier) {
    // The same pattern in tier 0 (agent a) and tier 1 (agent b). Removing b's hook must
    // clear tier 1; otherwise the id stays there and the next hook given that id (agent c,
    // another pattern) would receive every message of b's pattern.
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent a("a", journal, 1), b("b", journal, 1), c("c", journal, 1);
    bus.setHook(&a, false, "conf", "query", "", 0);
    const std::uint64_t idB = bus.setHook(&b, false, "conf", "query", "", 1);
    EXPECT_TRUE(bus.removeHook(idB));
    // With b's hook gone, a's id 1 is the largest in use, so c gets b's old id 2. That reuse is
    // what would expose a stale entry in tier 1.
    EXPECT_EQ(bus.setHook(&c, false, "system", "set", "", 2), idB);
    bus.send(ImsMessage("conf", "query", "", nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
    journal.clear();
    bus.send(ImsMessage("system", "set", "", nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"c"}));
}

TEST(ImsHooks, AnAgentThatGoesAwayLeavesNoHookBehind) {
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent stays("stays", journal, 1);
    // Held by pointer so that the agent can be destroyed in the middle of the test while both
    // buses live on.
    auto leaves = std::make_unique<RecordingAgent>("leaves", journal, 1);
    bus.setHook(leaves.get(), false, "debug", "", "", 0);
    bus.setHook(leaves.get(), true, "", "", "", 2);
    bus.setHook(&stays, false, "debug", "", "", 1);
    // Also a hook on the process's bus, set the ordinary way.
    leaves->setMessageHook(false, "agent-test", "gone", "", 1);
    // Taken after the hook is set and compared as a difference, because the process's bus is
    // shared and may hold hooks of others.
    const std::size_t processHooks = Ims::instance().hookCount();
    leaves.reset();
    EXPECT_EQ(bus.hookCount(), 1u);
    EXPECT_EQ(Ims::instance().hookCount(), processHooks - 1);
    // The agent that stays answers 1, so the send is not handled although it was delivered; the
    // journal shows the delivery.
    EXPECT_FALSE(bus.send(ImsMessage("debug", "x", "y", nullptr)));
    EXPECT_EQ(journal, (std::vector<std::string>{"stays"}));
    EXPECT_FALSE(Ims::instance().send(ImsMessage("agent-test", "gone", "", nullptr)));
}

// The bus reports the duplicate, and the agent wraps that error in its own Hook_Duplicate, which
// has no text of its own. The reason is thus found in the nested error, and the full message has
// two lines: the bare outer name, then the inner name with its text.
TEST(ImsHooks, SameAgentSamePatternIsADuplicateWrappedByTheAgent) {
    std::vector<std::string> journal;
    RecordingAgent first("first", journal), second("second", journal);
    const std::uint64_t id = first.setMessageHook(false, "debug", "level", "", 1);
    ASSERT_NE(id, 0u);
    try {
        first.setMessageHook(false, "debug", "level", "", 1);
        FAIL() << "duplicate accepted";
    } catch (const ImsAgent::Hook_Duplicate& error) {
        EXPECT_EQ(error.getClassName(), "Hook_Duplicate");
        EXPECT_TRUE(error.getTemplate().empty());
        ASSERT_EQ(error.getNested().size(), 1u);
        EXPECT_EQ(error.getNested()[0].getTemplate(),
                  "@ims.hook.duplicate{Trying to set a hook identical to a hook already set};");
        EXPECT_EQ(error.getMessage(true),
                  "Hook_Duplicate:\nHook_Duplicate: Trying to set a hook identical to a "
                  "hook already set");
    }
    // Also across tiers, and a different agent may set it.
    EXPECT_THROW(first.setMessageHook(false, "debug", "level", "", 2), ImsAgent::Hook_Duplicate);
    const std::uint64_t other = second.setMessageHook(false, "debug", "level", "", 1);
    EXPECT_NE(other, 0u);
    // These hooks sit on the process's bus, which outlives the test. Removing with and without
    // naming the bus reaches the same one.
    EXPECT_TRUE(first.removeMessageHook(id));
    EXPECT_TRUE(second.removeMessageHook(other, Ims::instance()));
}

TEST(ImsHooks, OnceHookGoesAfterAHandledDeliveryOnly) {
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent ignores("ignores", journal, 1), handles("handles", journal, 2);
    // This agent answers 1, so its once hook survives both sends below.
    bus.setHook(&ignores, true, "a", "", "", 1);
    const ImsMessage a("a", "", "", nullptr);
    EXPECT_FALSE(bus.send(a));
    EXPECT_FALSE(bus.send(a));
    EXPECT_EQ(journal, (std::vector<std::string>{"ignores", "ignores"}));
    // An earlier hook that handles the message counts for the once hook too.
    bus.setHook(&handles, false, "a", "", "", 0);
    journal.clear();
    EXPECT_TRUE(bus.send(a));
    EXPECT_TRUE(bus.send(a));
    // In the first send tier 0 handles the message, then the once hook runs in tier 1 and is
    // removed because the send as a whole was handled. The second send finds only the tier 0 hook.
    EXPECT_EQ(journal, (std::vector<std::string>{"handles", "ignores", "handles"}));
    // A once hook that handles the message itself.
    Ims other;
    journal.clear();
    other.setHook(&handles, true, "b", "", "", 1);
    EXPECT_TRUE(other.send(ImsMessage("b", "", "", nullptr)));
    EXPECT_FALSE(other.send(ImsMessage("b", "", "", nullptr)));
    EXPECT_EQ(other.hookCount(), 0u);
}

// Once hooks are removed after the delivery is through, not as each handler returns. Here the tier
// 0 hook has already handled the message when tier 1 throws, yet both hooks are still set
// afterwards, so the once hook can run again.
TEST(ImsHooks, AHandlerThatThrowsLeavesTheOnceHooksCollectedSoFar) {
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent handles("handles", journal, 2), throws("throws", journal, 2);
    throws.onMessage = [](const ImsMessage&) { throw Exception("@test.fail{fail};"); };
    bus.setHook(&handles, true, "", "", "", 0);
    bus.setHook(&throws, false, "", "", "", 1);
    EXPECT_THROW(bus.send(ImsMessage("x", "y", "z", nullptr)), Exception);
    EXPECT_EQ(bus.hookCount(), 2u);
}

TEST(ImsDelivery, HandlersMaySendAndSetHooksDuringDelivery) {
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent outer("outer", journal), inner("inner", journal), late("late", journal);
    bus.setHook(&outer, false, "outer", "", "", 1);
    bus.setHook(&inner, false, "inner", "", "", 1);
    // The count is 2 only in the first delivery. Without that check the second one would set the
    // same hook for the same agent again, which is a duplicate.
    outer.onMessage = [&](const ImsMessage&) {
        // A re-entrant send: the table lock is not held while handlers run.
        EXPECT_TRUE(bus.send(ImsMessage("inner", "", "", nullptr)));
        // A hook set now, in the tier being delivered, does not get the message in hand.
        if (bus.hookCount() == 2)
            bus.setHook(&late, false, "", "", "", 1);
    };
    EXPECT_TRUE(bus.send(ImsMessage("outer", "", "", nullptr)));
    EXPECT_EQ(journal, (std::vector<std::string>{"outer", "inner"}));
    journal.clear();
    EXPECT_TRUE(bus.send(ImsMessage("outer", "", "", nullptr)));
    // The empty globs of the late hook sort before "outer" and "inner", so it now comes first in
    // the outer send and again in the nested one.
    EXPECT_EQ(journal, (std::vector<std::string>{"late", "outer", "late", "inner"}));
}

// The hooks of a tier are looked up when delivery reaches it, not all at the start of the send. A
// hook added to tier 2 while tier 0 runs is therefore in time, unlike one added to the tier being
// delivered.
TEST(ImsDelivery, AHookSetInALaterTierDuringDeliveryGetsTheMessage) {
    Ims bus;
    std::vector<std::string> journal;
    RecordingAgent first("first", journal, 1), added("added", journal, 1);
    first.onMessage = [&](const ImsMessage&) {
        if (bus.hookCount() == 1)
            bus.setHook(&added, false, "", "", "", 2);
    };
    bus.setHook(&first, false, "", "", "", 0);
    bus.send(ImsMessage("m", "", "", nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "added"}));
}

// Counts deliveries; safe to call from several threads.
class CountingAgent : public ImsAgent {
public:
    CountingAgent() : ImsAgent("counter") {}
    int handleHookedMessage(std::uint64_t, const ImsMessage&) override {
        ++count;
        return Handled;
    }
    // Atomic because both sender threads can be inside the handler at the same time.
    std::atomic<int> count{0};
};

TEST(ImsDelivery, SendsFromTwoThreadsWhileHooksChange) {
    CountingAgent counter;
    std::vector<std::string> journal;
    RecordingAgent churn("churn", journal, 1);
    // Set on the process's bus, since that is where sendMessage of an agent delivers.
    const std::uint64_t id = counter.setMessageHook(false, "thread-test", "count", "", 1);
    const int perThread = 2000;
    std::atomic<bool> sending{true};
    std::thread changer([&] {
        // Sets and removes hooks of another pattern while the senders run.
        while (sending.load()) {
            Ims& bus = Ims::instance();
            // The general type is the same as the senders' but the group differs, so the table
            // changes in tier 0, ahead of the counter, without a message ever reaching this agent.
            const std::uint64_t extra = bus.setHook(&churn, false, "thread-test", "other", "", 0);
            bus.removeHook(extra);
        }
    });
    auto sender = [&] {
        CountingAgent self;
        for (int i = 0; i < perThread; ++i) {
            ImsMessage message("thread-test", "count", std::to_string(i), nullptr);
            EXPECT_TRUE(self.sendMessage(message));
            // sendMessage writes the sending agent into the caller's message, so the message can't
            // be const.
            EXPECT_EQ(message.sender, &self);
        }
    };
    std::thread one(sender), two(sender);
    one.join();
    two.join();
    // Cleared only after both senders are done, so hooks keep changing during the sends. It must
    // come before the join, or the changer would loop on and the join would not return.
    sending.store(false);
    changer.join();
    // 2 * 2000 = 4000 deliveries: no message may be lost or delivered twice while the table
    // changes.
    EXPECT_EQ(counter.count.load(), 2 * perThread);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(counter.removeMessageHook(id));
}

// A direct send counts as handled unless the answer is 1. This differs from the bus, where 0 and
// 42 count as not handled.
TEST(ImsAgentSend, DirectSendSkipsHooksAndCountsEveryAnswerButOne) {
    std::vector<std::string> journal;
    RecordingAgent sender("sender", journal);
    for (int answer : {0, 1, 2, 3, 42}) {
        RecordingAgent target("target", journal, answer);
        ImsMessage message("conf", "query", "", nullptr);
        EXPECT_EQ(sender.sendMessage(&target, message), answer != 1) << answer;
        EXPECT_EQ(message.sender, &sender);
    }
    EXPECT_TRUE(journal.empty());
}

TEST(ImsMessageText, ToStringListsTheThreeTypes) {
    EXPECT_EQ(ImsMessage("debug", "functional", "2", nullptr).toString(),
              "\tGeneral type: debug\n\tGroup type  : functional\n\tMessage type: 2");
    const ImsMessage empty;
    // A message made without arguments has no parameter, owns nothing and has no sender until it
    // is sent.
    EXPECT_EQ(empty.parameter, nullptr);
    EXPECT_FALSE(empty.ownsParameter);
    EXPECT_EQ(empty.sender, nullptr);
}

class CountedParameter : public ImsMessageParameter {
public:
    // Counts into an integer of the test, which must outlive the parameter so that the destructor
    // can still write to it.
    explicit CountedParameter(int& deleted) : deleted_(deleted) {}
    ~CountedParameter() override { ++deleted_; }

private:
    int& deleted_;
};

TEST(ImsMessageText, AnOwnedParameterIsDeletedOnceByItsMessage) {
    int deleted = 0;
    {
        ImsMessage message("a", "b", "c", new CountedParameter(deleted));
        // Ownership is off by default and has to be turned on by hand. A copy or an assigned
        // message shares the pointer but not the ownership, so of the three messages that go out
        // of scope here only the first deletes the parameter.
        message.ownsParameter = true;
        ImsMessage copy(message);
        ImsMessage assigned;
        assigned = message;
        EXPECT_EQ(copy.parameter, message.parameter);
        EXPECT_FALSE(copy.ownsParameter);
    }
    EXPECT_EQ(deleted, 1);
    // This parameter lives on the stack, and a message that deleted it would corrupt memory. The
    // count stays at 1 until the object itself goes at the end of the test.
    CountedParameter notOwned(deleted);
    { ImsMessage message("a", "b", "c", &notOwned); }
    EXPECT_EQ(deleted, 1);
}

} // namespace
