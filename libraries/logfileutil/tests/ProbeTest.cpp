/*
 * Checks Probe, a handle that walks a text cut into segments, each holding one match given by a
 * mark and a size. The usual path is to place a match with scan, regexScan or setMatch, let
 * nextScan cut a new segment after it, and go back with prev to find the earlier match still
 * there. The first tests pin this down on small texts, along with void handles and erasing. Two
 * random tests then compare the scan overloads with scanByHits, a slow model built on findKeywords
 * and pickHit. Rings stay until Probe::clearRegistry, so the looping tests call it after each
 * round's last use of its handles.
 */
#include "Probe.h"
#include "RegistryFixture.h"

#include <boost/regex.hpp>

#include <random>

#include <string>
#include <vector>

using Zarvel::Probe;

namespace {

class ProbeTest : public RegistryFixture {};

// The mark counts from the start of the segment, not of the whole text: with a segment starting at
// 10, a match at text position 12 has mark 2.
struct Match {
    std::size_t mark;
    std::size_t size;
};

void expectMatch(const Probe& probe, std::size_t mark, std::size_t size) {
    EXPECT_EQ(mark, probe.getMark());
    EXPECT_EQ(size, probe.getSize());
}

TEST_F(ProbeTest, EmptyTextGivesAVoidHandle) {
    // A void handle still answers the getters with empty strings, and nextSegment gives another
    // void handle. Scans, moves and erasures throw instead, and the expected text carries the
    // operation's own tag, so each check also proves which operation raised the error.
    Probe probe = Probe::create("");
    EXPECT_TRUE(probe.isVoid());
    EXPECT_EQ("", probe.getPrefix());
    EXPECT_EQ("", probe.getMatch());
    EXPECT_EQ("", probe.getText());
    EXPECT_TRUE(probe.nextSegment().isVoid());
    const char* const scanVoid = "@probe.scan.probe-is-void{Cannot do operation on this void Probe!}";
    EXPECT_EQ(scanVoid, templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.scan(); }));
    EXPECT_EQ(scanVoid, templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.scan(Probe::npos); }));
    EXPECT_EQ(scanVoid, templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.scan("ab", true); }));
    EXPECT_EQ(scanVoid, templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.scan('a', true); }));
    EXPECT_EQ(scanVoid, templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.scan(std::string("a"), false); }));
    EXPECT_EQ("@probe.rscan.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.rscan(); }));
    EXPECT_EQ("@probe.next.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.next(); }));
    EXPECT_EQ("@probe.prev.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.prev(); }));
    EXPECT_EQ("@probe.next-scan.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.nextScan(); }));
    EXPECT_EQ("@probe.force-erase.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.forceErase(); }));
    EXPECT_EQ("@probe.rforce-erase.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.rforceErase(); }));
    EXPECT_EQ("@probe.rerase.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.rerase(); }));
    const boost::regex digits("\\d");
    EXPECT_EQ("@probe.reegx-scan.probe-is-void{Cannot do operation on this void Probe!}",
              templateOf<Probe::Probe_ProbeIsVoid>([&] { probe.regexScan(digits); }));
}

// One keyword scan: text, keywords, the match set before the scan, wrap -> result.
struct KeywordCase {
    // Becomes the last part of the generated test's name, so it must be unique among the rows and
    // hold only letters, digits and underscores.
    const char* name;
    std::string text;
    std::vector<std::string> keywords;
    // {0, 0} is the state of a fresh segment. A match with a size makes the scan a repeated one,
    // which must not take the same hit again unless it wraps.
    Match before;
    bool wrap;
    // Its size is also what scan returns. A size of 0 with the mark at the text's length stands
    // for no hit.
    Match after;
};

class KeywordScan : public ProbeTest, public testing::WithParamInterface<KeywordCase> {};

TEST_P(KeywordScan, PlacesTheMatch) {
    const KeywordCase& row = GetParam();
    Probe probe = Probe::create(row.text);
    probe.setMatch(row.before.mark, row.before.size);
    EXPECT_EQ(row.after.size, probe.scan(row.keywords, row.wrap));
    expectMatch(probe, row.after.mark, row.after.size);
    // The match is written back into the stored segment.
    Probe stored = probe;
    // nextScan leaves the segment and prev reads its match back from the ring, so a match kept
    // only in the handle would fail here. Rows without a hit pass too, since a match of {6, 0}
    // lets nextScan go on while {0, 0} would throw.
    stored.nextScan().prev();
    expectMatch(stored, row.after.mark, row.after.size);
}

// Position decides first and list order second: in "..b..a" the b at 2 beats the a at 5 although
// "a" is listed first. With {1, 1} already set on "xaby", "a" counts as taken and "ab" gives {1,
// 2}. In "k.k..." with the mark at 3, both hits lie before the mark, so the scan ends at {6, 0}
// unless wrap sends it back to 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeywordScan,
    testing::Values(KeywordCase{"FirstInListWinsAtOnePosition", "xaby", {"a", "ab"}, {0, 0}, false, {1, 1}},
                    KeywordCase{"FirstInListWinsLongerFirst", "xaby", {"ab", "a"}, {0, 0}, false, {1, 2}},
                    KeywordCase{"NearestPositionWins", "..b..a", {"a", "b"}, {0, 0}, false, {2, 1}},
                    KeywordCase{
                        "RepeatedScanTakesTheNextLongerKeyword", "xaby", {"a", "ab"}, {1, 1}, false, {1, 2}},
                    KeywordCase{"RepeatedScanPassesOnWhenNoLongerOne", "xaxa", {"a"}, {1, 1}, false, {3, 1}},
                    KeywordCase{"OnlyBeforeTheMarkWithWrap", "k.k...", {"k"}, {3, 1}, true, {0, 1}},
                    KeywordCase{"OnlyBeforeTheMarkWithoutWrap", "k.k...", {"k"}, {3, 1}, false, {6, 0}},
                    KeywordCase{"NoHitLeavesTheMatchAtTheEnd", "abcdef", {"x", "yz"}, {2, 1}, true, {6, 0}},
                    KeywordCase{"DuplicateKeywordsAreHarmless", "aa", {"a", "a"}, {0, 1}, false, {1, 1}}),
    [](const testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

TEST_F(ProbeTest, NoHitGivesAnEmptyMatchAndTheWholeSegmentAsPrefix) {
    Probe probe = Probe::create("abcdef");
    // Wrapping changes nothing when no character of the set occurs. The mark goes to the end, and
    // since the prefix is the text before the mark, it becomes the whole segment.
    EXPECT_EQ(0u, probe.scan("xyz", true));
    EXPECT_TRUE(probe.isAtEnd());
    EXPECT_EQ("", probe.getMatch());
    EXPECT_EQ("abcdef", probe.getPrefix());
}

TEST_F(ProbeTest, CharacterSetScanUsesTheSetsOrder) {
    Probe probe = Probe::create("a;b,c");
    // The string is a set of single characters, not one keyword: ";" at 1 is taken before "," at
    // 3, although "," comes first in the set.
    EXPECT_EQ(1u, probe.scan(",;", false));
    EXPECT_EQ(";", probe.getMatch());
    EXPECT_EQ("a", probe.getPrefix());
    EXPECT_EQ(1u, probe.scan(',', false));
    EXPECT_EQ(3u, probe.getMark());
}

TEST_F(ProbeTest, StepsForwardAndBack) {
    Probe probe = Probe::create("abc");
    // A step takes the one character after the current match, at mark plus size. On "abc" three
    // steps give a, b and c, and the fourth leaves an empty match at 3.
    EXPECT_EQ(1, probe.scan());
    EXPECT_EQ("a", probe.getMatch());
    probe.scan();
    probe.scan();
    EXPECT_EQ("c", probe.getMatch());
    probe.scan();
    EXPECT_EQ("", probe.getMatch());
    EXPECT_TRUE(probe.isAtEnd());
    probe.scan();
    EXPECT_EQ(3u, probe.getMark()) << "a step never passes the end";
    EXPECT_EQ(1u, probe.rscan());
    EXPECT_EQ("c", probe.getMatch());
    // Stepping back from the first character has nowhere to go, so it returns 0 and leaves an
    // empty match at 0.
    probe.setMatch(0, 1);
    EXPECT_EQ(0u, probe.rscan());
    expectMatch(probe, 0, 0);
    // A step from an empty match stays on the first character.
    probe.scan();
    EXPECT_EQ("a", probe.getMatch());
    // npos skips all remaining characters at once and leaves an empty match at the end, hence the
    // 0.
    EXPECT_EQ(0u, probe.scan(Probe::npos));
    EXPECT_TRUE(probe.isAtEnd());
}

TEST_F(ProbeTest, NextScanSplitsAfterTheMatch) {
    Probe probe = Probe::create("0123456789abcdefghij");
    try {
        // An empty match at 0 would start the new segment where the old one starts, so nextScan
        // refuses. The try block is there because the message with its positions is checked too,
        // not just the type.
        probe.nextScan();
        FAIL() << "nothing thrown";
    } catch (const Probe::Probe_NextScanNotReady& error) {
        EXPECT_EQ(" Probe is not ready to make a new scan. (start=0, end=20, mark=0, size=0",
                  error.getMessage(false));
    }
    // The new segment starts at start plus mark plus size: 0 + 9 + 1 = 10 here, and 10 + 2 + 3 =
    // 15 after "cde" is found.
    probe.setMatch(9, 1);
    probe.nextScan();
    EXPECT_EQ(10u, probe.getStart());
    EXPECT_EQ("abcdefghij", probe.getText());
    EXPECT_EQ(3u, probe.scan(std::string("cde"), false));
    EXPECT_EQ(2u, probe.getMark());
    probe.nextScan();
    EXPECT_EQ(15u, probe.getStart());
    expectMatch(probe, 0, 0);
    // The earlier segments keep their matches.
    probe.prev();
    EXPECT_EQ("cde", probe.getMatch());
    EXPECT_EQ("ab", probe.getPrefix());
    probe.prev();
    EXPECT_EQ("9", probe.getMatch());
    EXPECT_EQ("@probe.prev.no-more-probe{No more probe available!}",
              templateOf<Probe::Probe_NoMoreProbe>([&] { probe.prev(); }));
    EXPECT_EQ(0u, probe.getStart()) << "a failed move leaves the handle";
}

TEST_F(ProbeTest, NextScanFromAnEarlierSegmentDiscardsTheLaterOnes) {
    Probe probe = Probe::create("a,b,c,d");
    probe.scan(',', false);
    probe.nextScan().scan(',', false);
    probe.nextScan().scan(',', false);
    probe.nextScan();
    EXPECT_EQ("d", probe.getText());
    // Back on the first segment, whose match is still the comma at 1. Cutting again at 2 gives one
    // segment up to the end of the text, "b,c,d", in place of the three that followed.
    probe.prev().prev().prev();
    EXPECT_EQ(0u, probe.getStart());
    probe.nextScan();
    EXPECT_EQ("b,c,d", probe.getText());
    EXPECT_EQ("@probe.next.no-more-probe{No more probe available!}",
              templateOf<Probe::Probe_NoMoreProbe>([&] { probe.next(); }));
    EXPECT_EQ("b,c,d", probe.getText());
    // With no segment behind the current one, nextSegment gives a void handle where next throws.
    EXPECT_TRUE(probe.nextSegment().isVoid());
    // The moves are made on a copy, so probe itself stays on its segment.
    EXPECT_EQ("b,c,d", Probe(probe).prev().nextSegment().getText());
}

// appendSegment leaves the ring as nextScan, a match set on the new segment and a move
// back do, for a new segment that starts at or after the end of the match.
TEST_F(ProbeTest, AppendSegmentIsNextScanAMatchAndAMoveBack) {
    const std::string text = "a,bb;c,dd;e";
    // The first segment's match is the comma at 1, which ends at 2, so 2 is the lowest start that
    // lies at or after its end.
    for (std::size_t start = 2; start < text.size(); ++start) {
        for (std::size_t position : {std::size_t(0), std::size_t(1), Probe::npos}) {
            Probe expected = Probe::create(text);
            Probe actual = Probe::create(text);
            // Both handles get segments starting at 0, 2 and 5 and return to the first, so the new
            // segment has later ones to displace.
            for (Probe* probe : {&expected, &actual}) {
                probe->scan(',', false);
                probe->nextScan().scan(';', false);
                probe->nextScan();
                probe->prev().prev();
            }
            // Up to the new segment's start, then the match on it, then back.
            expected.setMatch(start - 1, 1);
            // The match {start - 1, 1} ends exactly at start, which makes nextScan cut there.
            expected.nextScan().setMatch(position, 1);
            // The first segment's match was moved to make the cut, so it is put back to the comma.
            // The other handle gets the same call to keep the two comparable.
            expected.prev().setMatch(1, 1);
            actual.appendSegment(start, position, 1);
            actual.setMatch(1, 1);
            const std::string where =
                "start " + std::to_string(start) + " position " + std::to_string(position);
            // Covers the first segment, the appended one and the state that a failed tryNext
            // leaves, which shows that the old segments at 2 and 5 are gone from both rings.
            for (int step = 0; step < 3; ++step) {
                ASSERT_EQ(expected.isVoid(), actual.isVoid()) << where;
                EXPECT_EQ(expected.getStart(), actual.getStart()) << where;
                EXPECT_EQ(expected.getEnd(), actual.getEnd()) << where;
                expectMatch(actual, expected.getMark(), expected.getSize());
                EXPECT_EQ(expected.tryNext(), actual.tryNext()) << where;
            }
            Probe::clearRegistry();
        }
    }
}

TEST_F(ProbeTest, EraseOperations) {
    Probe probe = Probe::create("a,b,c");
    probe.rerase();
    EXPECT_EQ("a,b,c", probe.getText()) << "the first segment is never rerased";
    probe.scan(',', false);
    probe.nextScan().scan(',', false);
    probe.nextScan();
    EXPECT_EQ("c", probe.getText());
    // rerase drops the current segment and goes back to the one before, which shows its text up to
    // the end and keeps its match.
    probe.rerase();
    EXPECT_EQ("b,c", probe.getText());
    EXPECT_EQ(",", probe.getMatch());
    probe.prev().forceErase();
    EXPECT_EQ("b,c", probe.getText()) << "forceErase moves to the following segment";
    EXPECT_THROW(probe.prev(), Probe::Probe_NoMoreProbe);
    // Only one segment is left by now, so erasing it leaves nothing to move to and the handle
    // becomes void.
    probe.forceErase();
    EXPECT_TRUE(probe.isVoid());

    Probe only = Probe::create("x");
    // Unlike rerase, rforceErase removes even the first segment.
    only.rforceErase();
    EXPECT_TRUE(only.isVoid());
}

TEST_F(ProbeTest, CopyStateTakesOverTheOtherHandle) {
    Probe first = Probe::create("one two");
    Probe second;
    // A void handle takes over a position in the ring. The match that second then places reaches
    // first by copying the state back.
    second.copyState(first);
    second.scan(' ', false);
    EXPECT_EQ(" ", second.getMatch());
    first.copyState(second);
    EXPECT_EQ("one", first.getPrefix());
}

TEST_F(ProbeTest, RegexScanPlacesTheMatchByItsCharacters) {
    const boost::regex digits("\\d+");
    // The expression is matched from the segment start, and the characters found are then looked
    // up from the mark. With the mark at 8 the next digits are "34" at 10, yet the result is "12"
    // at 2, because "12" is what the expression finds first.
    Probe probe = Probe::create("ab12cd12ef34");
    EXPECT_EQ(2u, probe.regexScan(digits));
    expectMatch(probe, 2, 2);
    // The same characters further on, at or after the mark.
    probe.setMatch(5, 0);
    EXPECT_EQ(2u, probe.regexScan(digits));
    expectMatch(probe, 6, 2);
    // None after the mark: their leftmost occurrence.
    probe.setMatch(8, 0);
    EXPECT_EQ(2u, probe.regexScan(digits));
    expectMatch(probe, 2, 2);
    // The expression searches the segment only.
    probe.setMatch(7, 1);
    probe.nextScan();
    EXPECT_EQ("ef34", probe.getText());
    EXPECT_EQ(2u, probe.regexScan(digits));
    EXPECT_EQ("34", probe.getMatch());
    EXPECT_EQ(0u, probe.regexScan(boost::regex("x")));
    EXPECT_TRUE(probe.isAtEnd());
    // "^" anchors at the segment start.
    EXPECT_EQ(2u, probe.regexScan(boost::regex("^ef")));
}

// The keyword scans take the hit that findKeywords and pickHit give, stepping on while
// every hit at the nearest position was taken before, and wrapping to the first hit.
std::size_t scanByHits(Probe& probe, const std::vector<std::string>& keywords, bool wrap) {
    // Starts at the mark itself, because a longer keyword at the same position may still be due.
    for (std::size_t offset = probe.getMark();; ++offset) {
        const Probe::Hits hits = probe.findKeywords(keywords, offset);
        if (hits.empty())
            break;
        // The end iterator means that the hits at the nearest position were all taken. In "xaxa"
        // with {1, 1}, offset 1 gives nothing new and offset 2 leads to the hit at 3.
        const auto hit = probe.pickHit(hits);
        if (hit != hits.end())
            return probe.setMatch(hit->first, hit->second.size());
    }
    if (wrap) {
        // The first hit is taken without pickHit, so a wrapped scan may return to the match it
        // already had, as with the single "a" of "a".
        const Probe::Hits hits = probe.findKeywords(keywords, 0);
        if (!hits.empty())
            return probe.setMatch(hits.begin()->first, hits.begin()->second.size());
    }
    // npos stands for the segment's end, so this is the result without a hit: mark at the end,
    // size 0.
    return probe.setMatch(Probe::npos, 0);
}

TEST_F(ProbeTest, KeywordScansTakeTheHitsThatFindKeywordsAndPickHitGive) {
    // The fixed seed gives the same rounds on every run, so a failure can be repeated.
    std::mt19937 random(21);
    // The words overlap and begin one another to provoke ties at one position, and the empty
    // keyword is among them.
    const std::vector<std::string> words = {"a", "b", "ab", "ba", "aa", "aba", "c", ""};
    const auto pick = [&random](std::size_t count) { return std::size_t(random() % count); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // At least one character, since an empty text would give a void handle that cannot scan.
        for (std::size_t length = 1 + pick(12); text.size() < length;)
            text += "abc"[pick(3)];
        std::vector<std::string> keywords;
        for (std::size_t count = pick(4); keywords.size() < count;)
            keywords.push_back(words[pick(words.size())]);
        const bool wrap = pick(2) == 1;
        // The mark may also stand at the very end, and the size of 0 to 3 may reach past it. Both
        // handles get the same values.
        const std::size_t mark = pick(text.size() + 1);
        const std::size_t size = pick(4);
        // Every form of the scan: a list, a character set, one keyword, one character.
        const int form = round % 4;
        std::string set;
        std::vector<std::string> searched = keywords;
        if (form == 1) {
            // The set is made of first characters, so the model must search for those
            // one-character keywords instead. Empty keywords have no first character and are left
            // out.
            searched.clear();
            for (const std::string& keyword : keywords) {
                if (keyword.empty())
                    continue;
                set += keyword[0];
                searched.emplace_back(1, keyword[0]);
            }
        }
        Probe expected = Probe::create(text);
        Probe actual = Probe::create(text);
        expected.setMatch(mark, size);
        actual.setMatch(mark, size);
        const std::size_t want = scanByHits(expected, searched, wrap);
        // The one-keyword and one-character forms fit only rounds that drew such a list; the
        // others fall back to the list form.
        std::size_t got = 0;
        if (form == 1)
            got = actual.scan(set.c_str(), wrap);
        else if (form == 2 && keywords.size() == 1)
            got = actual.scan(keywords[0], wrap);
        else if (form == 3 && keywords.size() == 1 && keywords[0].size() == 1)
            got = actual.scan(keywords[0][0], wrap);
        else
            got = actual.scan(keywords, wrap);
        const std::string where = text + " mark " + std::to_string(mark) + " size " + std::to_string(size);
        ASSERT_EQ(want, got) << where;
        ASSERT_EQ(expected.getMark(), actual.getMark()) << where;
        ASSERT_EQ(expected.getSize(), actual.getSize()) << where;
        Probe::clearRegistry();
    }
}

// The scans with starts worked out before take the same hits, on texts long enough for
// the vector steps and their last positions, with few and with many distinct starts.
TEST_F(ProbeTest, KeywordScansWithKnownStartsTakeTheSameHits) {
    std::mt19937 random(7);
    // No empty word here, because the first character of each keyword is read below. Nothing
    // starts with e, so the e's in some texts can never begin a hit.
    const std::vector<std::string> words = {"a",   "b", "ab", "ba", "aa", "aba", "c",  "bc", "ca",
                                            "cab", "d", "da", "db", "dc", "cd",  "bd", "ad", "abd"};
    const auto pick = [&random](std::size_t count) { return std::size_t(random() % count); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t length = 1 + pick(70); text.size() < length;)
            text += "abcde"[pick(round % 3 == 0 ? 5 : 3)];
        std::vector<std::string> keywords;
        // Every fifth round draws up to 14 keywords, the others up to 4. Duplicates can occur.
        for (std::size_t count = 1 + pick(round % 5 == 0 ? 14 : 4); keywords.size() < count;)
            keywords.push_back(words[pick(words.size())]);
        // Filled from the same keywords as the list given to the scan; the two must agree, or the
        // scan would look for starts that do not belong to its keywords.
        Zarvel::KeywordStarts starts;
        std::string set;
        for (const std::string& keyword : keywords) {
            starts.add(keyword);
            set += keyword[0];
        }
        Zarvel::KeywordStarts setStarts;
        std::vector<std::string> setKeywords;
        for (const char character : set) {
            // The view points at the loop's own character, which is gone after this pass, so add
            // must take what it needs before it returns.
            setStarts.add(std::string_view(&character, 1));
            setKeywords.emplace_back(1, character);
        }
        const bool wrap = pick(2) == 1;
        const std::size_t mark = pick(text.size() + 1);
        const std::size_t size = pick(4);
        // Odd rounds test the character set with its starts, even rounds the keyword list.
        const bool ofSet = round % 2 == 1;
        Probe expected = Probe::create(text);
        Probe actual = Probe::create(text);
        expected.setMatch(mark, size);
        actual.setMatch(mark, size);
        const std::size_t want = scanByHits(expected, ofSet ? setKeywords : keywords, wrap);
        const std::size_t got =
            ofSet ? actual.scan(set.c_str(), setStarts, wrap) : actual.scan(keywords, starts, wrap);
        const std::string where = text + " mark " + std::to_string(mark) + " size " + std::to_string(size);
        ASSERT_EQ(want, got) << where;
        ASSERT_EQ(expected.getMark(), actual.getMark()) << where;
        ASSERT_EQ(expected.getSize(), actual.getSize()) << where;
        Probe::clearRegistry();
    }
}

TEST_F(ProbeTest, RingsLiveUntilTheRegistryIsCleared) {
    std::vector<Probe> probes;
    for (int i = 0; i < 100; ++i) {
        // Each handle gets a ring of its own, and the growing vector relocates the handles while
        // their rings stay in place.
        probes.push_back(Probe::create("text " + std::to_string(i)));
        probes.back().scan(' ', false);
        probes.back().nextScan();
    }
    EXPECT_EQ("42", probes[42].getText());
    // A copy steps back, so the stored handle stays on its second segment.
    EXPECT_EQ("text", Probe(probes[42]).prev().getPrefix());
    // The second call shows that clearing an empty registry is allowed. The handles in probes are
    // not used after this point, while new ones can be created.
    Probe::clearRegistry();
    Probe::clearRegistry();
    EXPECT_EQ("again", Probe::create("again").getText());
}

} // namespace
