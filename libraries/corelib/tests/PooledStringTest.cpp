/*
 * Checks the counting of references in a string pool that all PooledString objects share. Equal
 * texts are kept once under an index, and the entry is freed when its last user lets go. Assigning
 * and copying take a reference, moving hands it over, and releasing, reassigning or destroying
 * gives it back. The counts and indices expected here hold only while nobody else in the process
 * uses the same texts, so the tests use different ones.
 */
#include "PooledString.h"

#include <gtest/gtest.h>

#include <utility>

using ZarvelCorelib::PooledString;

namespace {

TEST(PooledString, EqualTextsShareOneEntry) {
    PooledString a, b;
    a.assign(std::string("shared entry text"));
    b.assign(std::string("shared entry text"));
    EXPECT_EQ(a.getIndex(), b.getIndex());
    EXPECT_EQ(2u, a.referenceCount());
    EXPECT_EQ(17u, a.length());
    EXPECT_EQ("shared entry text", b.getText());
}

TEST(PooledString, FreedIndicesAreReusedInTheOrderTheyWereFreed) {
    PooledString a, b, c;
    a.assign(std::string("reuse-a"));
    b.assign(std::string("reuse-a"));
    c.assign(std::string("reuse-c"));
    // The indices are noted now because a released string only answers with unset.
    const unsigned first = a.getIndex();
    const unsigned second = c.getIndex();
    // a and b share one entry, so this leaves it alive with a count of 1. Only b.release() frees
    // the first index, and c.release() then frees the second.
    a.release();
    EXPECT_EQ(1u, b.referenceCount());
    b.release();
    c.release();
    EXPECT_FALSE(a.isSet());
    EXPECT_EQ(PooledString::unset, b.getIndex());
    EXPECT_EQ(0u, b.length());

    PooledString next, after;
    next.assign(std::string("reuse-new-1"));
    after.assign(std::string("reuse-new-2"));
    // The index freed first is handed out first. An index still free from earlier would come
    // before both, so none may be waiting when these are released.
    EXPECT_EQ(first, next.getIndex());
    EXPECT_EQ(second, after.getIndex());
}

TEST(PooledString, CopyTakesItsOwnReference) {
    PooledString original;
    original.assign(std::string("copied text"));
    {
        PooledString copy(original);
        EXPECT_EQ(original.getIndex(), copy.getIndex());
        EXPECT_EQ(2u, original.referenceCount());
        PooledString assigned;
        assigned = copy;
        // Original, copy and assigned each hold one reference. The end of the block takes two
        // away, which leaves 1.
        EXPECT_EQ(3u, original.referenceCount());
    }
    // The copies are gone; the original still holds its text.
    EXPECT_EQ(1u, original.referenceCount());
    EXPECT_EQ("copied text", original.getText());
}

TEST(PooledString, MoveHandsTheReferenceOver) {
    PooledString source;
    source.assign(std::string("moved text"));
    PooledString target(std::move(source));
    EXPECT_FALSE(source.isSet());
    // A count of 2 here would mean that the move had copied and the source still held its
    // reference.
    EXPECT_EQ(1u, target.referenceCount());
    PooledString other;
    other = std::move(target);
    EXPECT_EQ("moved text", other.getText());
    EXPECT_EQ(1u, other.referenceCount());
}

TEST(PooledString, SelfAssignmentKeepsTheText) {
    PooledString text;
    text.assign(std::string("self"));
    PooledString& same = text;
    // With a count of 1, giving up the old reference before taking the new one would delete the
    // text.
    text = same;
    EXPECT_EQ("self", text.getText());
    EXPECT_EQ(1u, text.referenceCount());
}

TEST(PooledString, AssigningItsOwnTextKeepsTheText) {
    // The only reference: releasing it first deletes the text that is being assigned.
    PooledString narrow;
    narrow.assign(std::string("own text assigned again, long enough for the heap"));
    narrow.assign(narrow.getText());
    EXPECT_EQ("own text assigned again, long enough for the heap", narrow.getText());
    EXPECT_EQ(1u, narrow.referenceCount());
    EXPECT_EQ(49u, narrow.length());

    PooledString wide;
    wide.assign(std::u16string(u"own wide text assigned again, long enough"));
    wide.assign(wide.getTextW());
    EXPECT_EQ(u"own wide text assigned again, long enough", wide.getTextW());
    EXPECT_EQ(1u, wide.referenceCount());
}

TEST(PooledString, WidthDecidesWhichTextIsShown) {
    PooledString narrow, wide, unset;
    narrow.assign(std::string("n"));
    wide.assign(std::u16string(u"w\u20ac"));
    EXPECT_FALSE(narrow.isWide());
    EXPECT_TRUE(wide.isWide());
    // Asking for the other width converts nothing and gives an empty text, so callers have to look
    // at isWide first.
    EXPECT_EQ(u"", narrow.getTextW());
    EXPECT_EQ("", wide.getText());
    EXPECT_EQ(u"w\u20ac", wide.getTextW());
    EXPECT_EQ("", unset.getText());
    EXPECT_EQ(0u, unset.referenceCount());
    // Reassigning releases the earlier text.
    PooledString other;
    other.assign(std::string("n"));
    EXPECT_EQ(2u, narrow.referenceCount());
    // Narrow "n" and wide "n" are separate entries: the wide one adds nothing to the narrow count,
    // which drops from 2 to 1.
    other.assign(std::u16string(u"n"));
    EXPECT_EQ(1u, narrow.referenceCount());
}

} // namespace
