/*
 * Checks the FileTools functions that work on path text, along with environment lookup and
 * caseless comparison. Tables of PathCase feed parameterised suites, and for functions that change
 * their argument expectInPlace checks the returned value and the argument alike. collapseDots is
 * also compared with collapsedByComponents, a plain second implementation, over every short path
 * of a small alphabet. The ExpandPath fixture sets the environment variables its tests refer to
 * and removes them afterwards. No files are created, so the paths in the tables need not exist.
 */
#include "FileTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace FileTools = ZarvelCorelib::FileTools;

namespace {

struct PathCase {
    std::string input;
    std::string expected;
};

// Used when a failing case is printed; the quotes make an empty input or one with spaces visible.
std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << "'" << c.input << "'";
}

using InPlace = std::function<std::string&(std::string&)>;

// Runs a function that edits its argument and returns a reference to it. Both are compared, so
// returning the right text while leaving the caller's string unchanged does not pass.
void expectInPlace(const InPlace& function, const PathCase& c) {
    std::string path = c.input;
    EXPECT_EQ(c.expected, function(path)) << "input '" << c.input << "'";
    EXPECT_EQ(c.expected, path);
}

class CollapseDots : public testing::TestWithParam<PathCase> {};
TEST_P(CollapseDots, Collapses) {
    expectInPlace(FileTools::collapseDots, GetParam());
}
// A ".." removes the part before it, but not another "..": "../../a/.." loses only "a" and gives
// "../..". At the root there is nothing to remove and "/.." stays. Backslashes come out as
// slashes, and double separators are merged.
INSTANTIATE_TEST_SUITE_P(Paths, CollapseDots,
                         testing::Values(PathCase{"a/b/../c", "a/c"}, PathCase{"a\\b\\..\\c", "a/c"},
                                         PathCase{"/x/./y", "/x/y"}, PathCase{"..\\x", "../x"},
                                         PathCase{"a/./b/../..", ""}, PathCase{"/a/./b/", "/a/b/"},
                                         PathCase{"", ""}, PathCase{"../../a/..", "../.."},
                                         PathCase{"a//b", "a/b"}, PathCase{"/..", "/.."},
                                         // A relative path never collapses to the root.
                                         PathCase{"a/../", "./"}, PathCase{"a\\..\\", "./"},
                                         PathCase{"./", "./"}, PathCase{"/a/../", "/"}));

// Collapsing component by component, as the plain form of collapseDots does it.
std::string collapsedByComponents(std::string path) {
    // front() and back() below need at least one character.
    if (path.empty())
        return path;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Both facts are noted before splitting, because the list of components no longer shows a
    // leading or trailing separator.
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string> kept;
    std::string component;
    // Runs one step past the end, so that a last component without a separator after it is closed
    // as well.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            component += path[i];
            continue;
        }
        // A ".." with nothing before it, or only another "..", falls through to the second branch
        // and is kept. Empty components, from double separators, and "." are dropped.
        if (component == ".." && !kept.empty() && kept.back() != "..")
            kept.pop_back();
        else if (!component.empty() && component != ".")
            kept.push_back(component);
        component.clear();
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i)
        result += (i == 0 ? "" : "/") + kept[i];
    if (trailing) {
        // "a/../" keeps no component, and adding the separator to an empty result would name the
        // root. The dot makes it "./".
        if (kept.empty() && !absolute)
            result = ".";
        // For "/a/../" the result is already "/" and gets no second separator. The result cannot
        // be empty here: it holds a component, the root or the dot.
        if (result.back() != '/')
            result += '/';
    }
    return result;
}

// Every path of up to seven characters of "a", ".", "/" and "\\", whichever way it is
// collapsed (unchanged or rebuilt), gives the component-by-component result.
TEST(CollapseDotsAll, ShortPathsAsByComponents) {
    const char alphabet[] = {'a', '.', '/', '\\'};
    // Adds up to 1 + 4 + 16 + ... + 16384 = 21845 paths, the empty one included.
    for (std::size_t length = 0; length <= 7; ++length) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i)
            combinations *= 4;
        for (std::size_t n = 0; n < combinations; ++n) {
            std::string path;
            // Reads n as a number in base 4, lowest digit first. For length 2 and n = 6 the digits
            // are 2 and 1, which gives "/.".
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= 4)
                path += alphabet[rest % 4];
            std::string collapsed = path;
            FileTools::collapseDots(collapsed);
            // A fatal check, so one mistake stops at the first bad path instead of reporting
            // thousands.
            ASSERT_EQ(collapsedByComponents(path), collapsed) << "path '" << path << "'";
        }
    }
}

class StripExtension : public testing::TestWithParam<PathCase> {};
TEST_P(StripExtension, Strips) {
    expectInPlace(FileTools::stripExtension, GetParam());
}
// Only the last extension goes, and a dot in a directory name does not start one. Separators are
// turned into slashes even when nothing is stripped; a lone final dot is removed.
INSTANTIATE_TEST_SUITE_P(Paths, StripExtension,
                         testing::Values(PathCase{"f.tar.gz", "f.tar"}, PathCase{"dir.d/file", "dir.d/file"},
                                         PathCase{"dir.d\\file", "dir.d/file"}, PathCase{"file.", "file"},
                                         PathCase{"noext", "noext"}));

class GetExtension : public testing::TestWithParam<PathCase> {};
TEST_P(GetExtension, Finds) {
    EXPECT_EQ(GetParam().expected, FileTools::getExtension(GetParam().input));
}
// The extension comes without its dot and in its original case. No extension gives an empty
// string.
INSTANTIATE_TEST_SUITE_P(Paths, GetExtension,
                         testing::Values(PathCase{"f.tar.gz", "gz"}, PathCase{"dir.d\\file", ""},
                                         PathCase{"dir.d/file", ""}, PathCase{"file", ""},
                                         PathCase{"a.LNK", "LNK"}, PathCase{"with space.log", "log"}));

class ParentDirectory : public testing::TestWithParam<PathCase> {};
TEST_P(ParentDirectory, Finds) {
    EXPECT_EQ(GetParam().expected, FileTools::getParentDirectory(GetParam().input));
}
// A trailing separator is ignored first, so "a/b/" has the parent "a" and not "a/b". A bare name
// and the root itself have none.
INSTANTIATE_TEST_SUITE_P(Paths, ParentDirectory,
                         testing::Values(PathCase{"a/b/", "a"}, PathCase{"a\\b\\", "a"},
                                         PathCase{"a/b/c", "a/b"}, PathCase{"file", ""}, PathCase{"/", ""},
                                         // An entry of the root has the root as parent.
                                         PathCase{"/x", "/"}, PathCase{"/x/", "/"}));

class TrailingSeparators : public testing::TestWithParam<PathCase> {};
TEST_P(TrailingSeparators, Strips) {
    expectInPlace(FileTools::stripTrailingSeparators, GetParam());
}
// The root keeps its one separator; stripping "/" to nothing would turn it into an empty relative
// path.
INSTANTIATE_TEST_SUITE_P(Paths, TrailingSeparators,
                         testing::Values(PathCase{"a/b//", "a/b"}, PathCase{"a\\b\\", "a/b"},
                                         PathCase{"a", "a"}, PathCase{"/", "/"}, PathCase{"//", "/"},
                                         PathCase{"", ""}));

class AddTrailingSeparator : public testing::TestWithParam<PathCase> {};
TEST_P(AddTrailingSeparator, Adds) {
    expectInPlace(FileTools::addTrailingSeparator, GetParam());
}
// A backslash at the end already counts as a separator and is not rewritten. An empty path stays
// empty, since adding a separator would make it the root.
INSTANTIATE_TEST_SUITE_P(Paths, AddTrailingSeparator,
                         testing::Values(PathCase{"a", "a/"}, PathCase{"a/", "a/"}, PathCase{"a\\", "a\\"},
                                         PathCase{"", ""}));

TEST(FileToolsPath, AbsolutePathsAndRoots) {
    EXPECT_TRUE(FileTools::isAbsolutePath("/x"));
    EXPECT_TRUE(FileTools::isAbsolutePath("\\x"));
    EXPECT_FALSE(FileTools::isAbsolutePath("x"));
    EXPECT_FALSE(FileTools::isAbsolutePath("C:x"));
    EXPECT_FALSE(FileTools::isAbsolutePath(""));
    EXPECT_EQ("/", FileTools::getRoot("/a/b"));
    EXPECT_EQ("", FileTools::getRoot("a/b"));
    // Start and end mark a half-open range, so the root of "/a" is the one character from 0 up to
    // 1. Without a root the start is npos.
    EXPECT_EQ(0u, FileTools::rootStart("/a"));
    EXPECT_EQ(1u, FileTools::rootEnd("/a"));
    EXPECT_EQ(std::string::npos, FileTools::rootStart("a"));
    EXPECT_EQ('/', FileTools::separator());
    EXPECT_EQ("/", FileTools::separatorText());
}

// A relative path is joined to the base and collapsed, with backslashes turned. An absolute one is
// returned as it stands, "." included, and the base is ignored. A base that ends in a separator
// does not get a second one.
TEST(FileToolsPath, MakeAbsolute) {
    std::string relative = "x/../y\\z";
    EXPECT_EQ("/base/dir/y/z", FileTools::makeAbsolute(relative, "/base/dir"));
    std::string absolute = "/keep/./as/is";
    EXPECT_EQ("/keep/./as/is", FileTools::makeAbsolute(absolute, "/base"));
    std::string withSlash = "f";
    EXPECT_EQ("/b/f", FileTools::makeAbsolute(withSlash, "/b/"));
}

// Relative paths name from anywhere what they name in the working directory: nothing is
// collapsed (a ".." after a link is not the parent it reads as) and no link is resolved.
TEST(FileToolsPath, WithWorkingDirectory) {
    const std::string here = FileTools::getCurrentDirectory();
    // Fatal because the expected values below are built from this directory.
    ASSERT_FALSE(here.empty());
    // A leading backslash counts as relative here, although isAbsolutePath accepts "\x" as
    // absolute. An empty path gives the directory without a separator.
    const std::vector<PathCase> cases = {{"", here},
                                         {".", here + "/."},
                                         {"src/", here + "/src/"},
                                         {"a/../b//c", here + "/a/../b//c"},
                                         {"\\x", here + "/\\x"},
                                         {"/keep/./as//is/", "/keep/./as//is/"}};
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, FileTools::withWorkingDirectory(c.input)) << c;
}

class ExpandPath : public testing::Test {
protected:
    // Runs before each test of the fixture. The last argument 1 replaces a value inherited from
    // outside, and the unset name is removed in case it was inherited too.
    void SetUp() override {
        setenv("ZARVEL_TEST_A", "x", 1);
        setenv("ZARVEL_TEST_B", "y", 1);
        setenv("ZARVEL_TEST_DIR", "/data dir", 1);
        unsetenv("ZARVEL_TEST_UNSET");
    }
    void TearDown() override {
        unsetenv("ZARVEL_TEST_A");
        unsetenv("ZARVEL_TEST_B");
        unsetenv("ZARVEL_TEST_DIR");
    }
    // Takes a copy, so the tests can pass literals and each call starts from a fresh string.
    static std::string expand(std::string path) { return FileTools::expandPath(path); }
};

TEST_F(ExpandPath, ReplacesEnvironmentReferences) {
    EXPECT_EQ("xy", expand("%ZARVEL_TEST_A%%ZARVEL_TEST_B%"));
    // An unknown variable stays as written, while the backslash after it still becomes a slash.
    EXPECT_EQ("%ZARVEL_TEST_UNSET%/z", expand("%ZARVEL_TEST_UNSET%\\z"));
    EXPECT_EQ("x/f", expand("$ZARVEL_TEST_A\\f"));
    EXPECT_EQ("/data dir/logs/x", expand("$ZARVEL_TEST_DIR/logs/%ZARVEL_TEST_A%"));
    // The '$' form is replaced when a separator ends the name, as in the two lines above; without
    // one the text stays.
    EXPECT_EQ("$ZARVEL_TEST_A", expand("$ZARVEL_TEST_A"));
    // A '%' pairs with the next one: "%/%" names the variable "/".
    EXPECT_EQ("100%/%ZARVEL_TEST_A%", expand("100%/%ZARVEL_TEST_A%"));
    EXPECT_EQ("%%", expand("%%"));
    EXPECT_EQ("", expand(""));
}

// The variables are replaced first, giving "/data dir/a/../y/./f.log" with slashes, and collapsing
// then removes "a/.." and ".".
TEST_F(ExpandPath, NormaliseExpandsAndCollapses) {
    std::string path = "$ZARVEL_TEST_DIR/a/../%ZARVEL_TEST_B%\\.\\f.log";
    EXPECT_EQ("/data dir/y/f.log", FileTools::normalisePath(path));
}

// The return value of getEnv tells a missing variable, which leaves the string untouched, from one
// that is set but empty.
TEST(FileToolsPath, GetEnvAndCompareNoCase) {
    std::string value = "untouched";
    unsetenv("ZARVEL_TEST_MISSING");
    EXPECT_FALSE(FileTools::getEnv("ZARVEL_TEST_MISSING", value));
    EXPECT_EQ("untouched", value);
    setenv("ZARVEL_TEST_PRESENT", "", 1);
    EXPECT_TRUE(FileTools::getEnv("ZARVEL_TEST_PRESENT", value));
    EXPECT_EQ("", value);
    unsetenv("ZARVEL_TEST_PRESENT");
    EXPECT_EQ(0, FileTools::compareNoCase("ABC", "abc"));
    // By character code 'a' comes after 'A', so a comparison that minded case would give the
    // opposite sign here.
    EXPECT_LT(FileTools::compareNoCase("abc", "ABD"), 0);
    EXPECT_GT(FileTools::compareNoCase("b", "A"), 0);
    EXPECT_TRUE(FileTools::isShortcut("link.LNK"));
    // The extension must belong to the last component; here it is part of a directory name.
    EXPECT_FALSE(FileTools::isShortcut("link.lnk/x"));
}

} // namespace
