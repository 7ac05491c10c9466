/*
 * Exercises a registry kept as directories and files: a key is a directory below its hive, and a
 * value is a file in it whose name starts with "@". The fixture tests write through the store and
 * then look at the directory itself, or prepare it by hand with links, pipes and malformed files
 * and look at the status the store returns. The remaining tests cover name escaping, the choice of
 * the root directory and the encoding of string lists.
 */
#include "RegistryStore.h"

#include "ChildProcess.h"
#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZarvelPlatform;

namespace {

// The order of the members matters: the store's root is a path inside the temporary directory, so
// temp has to be constructed before store, and is destroyed after it.
class RegistryStoreTest : public ::testing::Test {
protected:
    ZarvelTest::TempDirectory temp;
    RegistryStore store{temp / "registry"};
    const std::string hive = "HKEY_LOCAL_MACHINE";
};

TEST_F(RegistryStoreTest, ValueRoundTripKeepsTypeAndBytes) {
    ASSERT_EQ(store.createKey(hive, "SOFTWARE\\Zarvel\\Resources"), RegistryStatus::Ok);
    // The length is given because the data holds a zero byte, at which a plain literal would end.
    // The line feed inside it shows that only the first one in the value file separates the type
    // from the data.
    RegistryValue written{RegBinary, std::string("a\0b\n\x1e\xff", 6)};
    ASSERT_EQ(store.writeValue(hive, "SOFTWARE\\Zarvel\\Resources", "Blob", written), RegistryStatus::Ok);
    RegistryValue read;
    ASSERT_EQ(store.readValue(hive, "SOFTWARE\\Zarvel\\Resources", "Blob", read), RegistryStatus::Ok);
    EXPECT_EQ(read.type, RegBinary);
    EXPECT_EQ(read.data, written.data);
}

TEST_F(RegistryStoreTest, NamesMatchWithoutRegardToCaseAndAreStoredLowerCase) {
    ASSERT_EQ(store.createKey(hive, "SOFTWARE\\Zarvel"), RegistryStatus::Ok);
    ASSERT_EQ(store.writeValue(hive, "SOFTWARE\\Zarvel", "StartupLogDir", {RegSz, "/x"}), RegistryStatus::Ok);
    RegistryValue read;
    ASSERT_EQ(store.readValue(hive, "software\\ZARVEL", "startuplogDIR", read), RegistryStatus::Ok);
    EXPECT_EQ(read.data, "/x");
    // Key and value names were written in mixed case but appear in lower case on disk; that is how
    // the differently spelled lookup above finds them.
    EXPECT_EQ(ZarvelTest::listDirectory(temp / "registry/HKEY_LOCAL_MACHINE/software/zarvel"),
              std::vector<std::string>{"@startuplogdir"});
    // The value file holds the type number, a line feed and the bytes.
    EXPECT_EQ(ZarvelTest::readFile(temp / "registry/HKEY_LOCAL_MACHINE/software/zarvel/@startuplogdir"),
              "1\n/x");
}

// The second value is longer and of another type, so leftovers of the first would show. Its 17
// bytes under RegDword also show that the store does not check the data against the type.
TEST_F(RegistryStoreTest, WriteReplacesValueAndLeavesNoTemporaryFile) {
    ASSERT_EQ(store.createKey(hive, "k"), RegistryStatus::Ok);
    ASSERT_EQ(store.writeValue(hive, "k", "v", {RegSz, "first"}), RegistryStatus::Ok);
    ASSERT_EQ(store.writeValue(hive, "k", "v", {RegDword, "long second value"}), RegistryStatus::Ok);
    RegistryValue read;
    ASSERT_EQ(store.readValue(hive, "k", "v", read), RegistryStatus::Ok);
    EXPECT_EQ(read.type, RegDword);
    EXPECT_EQ(read.data, "long second value");
    // The listing has to be exactly the value file: a temporary file used for the replacement
    // would appear next to it.
    EXPECT_EQ(ZarvelTest::listDirectory(temp / "registry/HKEY_LOCAL_MACHINE/k"),
              std::vector<std::string>{"@v"});
}

TEST_F(RegistryStoreTest, MissingThingsAreNotFound) {
    RegistryValue read;
    EXPECT_EQ(store.openKey(hive, "nothing"), RegistryStatus::NotFound);
    EXPECT_EQ(store.readValue(hive, "nothing", "v", read), RegistryStatus::NotFound);
    ASSERT_EQ(store.createKey(hive, "k"), RegistryStatus::Ok);
    EXPECT_EQ(store.readValue(hive, "k", "v", read), RegistryStatus::NotFound);
    // Writing a value does not create its key; createKey must have been called before.
    EXPECT_EQ(store.writeValue(hive, "missing", "v", {RegSz, "x"}), RegistryStatus::NotFound);
    EXPECT_EQ(store.deleteValue(hive, "k", "v"), RegistryStatus::NotFound);
    EXPECT_EQ(store.deleteKey(hive, "k\\sub"), RegistryStatus::NotFound);
}

// Unlike keys, hive names must match exactly, including case. A known name followed by "/.." does
// not pass either, so the hive part cannot lead out of the root.
TEST_F(RegistryStoreTest, UnknownHiveIsRefused) {
    EXPECT_FALSE(RegistryStore::isHive("hkey_local_machine"));
    EXPECT_FALSE(RegistryStore::isHive(".."));
    EXPECT_EQ(store.createKey("..", "k"), RegistryStatus::NotFound);
    EXPECT_EQ(store.createKey("hkey_local_machine", "k"), RegistryStatus::NotFound);
    EXPECT_EQ(store.openKey("HKEY_LOCAL_MACHINE/..", ""), RegistryStatus::NotFound);
}

// Names that would be special to the file system are ordinary names here: each must be creatable,
// writable and readable. The key of three ".." parts becomes nested directories called "%2e.", and
// "a/../../b" is a single key because a slash does not separate. An empty key is the hive itself,
// and an empty value name is allowed.
TEST_F(RegistryStoreTest, NoNameCanLeaveTheStore) {
    struct Case {
        std::string key, name;
    };
    const Case cases[] = {
        {"..\\..\\..", ".."},     {".", "."},
        {"a/../../b", "../../x"}, {std::string("a\0b", 3), std::string("\0", 1)},
        {"%2e%2e", "%"},          {"", ""},
        {".tmp-abc", ".tmp-abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.name);
        ASSERT_EQ(store.createKey(hive, c.key), RegistryStatus::Ok);
        ASSERT_EQ(store.writeValue(hive, c.key, c.name, {RegSz, "v"}), RegistryStatus::Ok);
        RegistryValue read;
        ASSERT_EQ(store.readValue(hive, c.key, c.name, read), RegistryStatus::Ok);
        EXPECT_EQ(read.data, "v");
    }
    // Everything stayed below the hive directory.
    EXPECT_EQ(ZarvelTest::listDirectory(temp.path()), std::vector<std::string>{"registry"});
    // Only the one hive directory may exist; a key that climbed a level would show up beside it or
    // beside the root.
    EXPECT_EQ(ZarvelTest::listDirectory(temp / "registry"), std::vector<std::string>{"HKEY_LOCAL_MACHINE"});
}

// Different names must never share a file. This works because "%" is escaped as well: "a/b"
// becomes "a%2fb", while a name already spelled "a%2fb" becomes "a%252fb".
TEST(RegistryStoreNames, EscapingIsInjectiveOnTrickyNames) {
    EXPECT_EQ(RegistryStore::escapeName("Resources"), "resources");
    // Escaping the leading dot is enough, since "%2e." no longer means the parent directory.
    EXPECT_EQ(RegistryStore::escapeName(".."), "%2e.");
    EXPECT_EQ(RegistryStore::escapeName("a/b"), "a%2fb");
    EXPECT_EQ(RegistryStore::escapeName("%41"), "%2541");
    EXPECT_EQ(RegistryStore::escapeName(std::string("\0", 1)), "%00");
    EXPECT_NE(RegistryStore::escapeName("a%2fb"), RegistryStore::escapeName("a/b"));
}

TEST(RegistryStoreNames, KeyPathSplitsAtBackslashesSkippingEmptyParts) {
    // Leading, doubled and trailing backslashes yield no empty parts, so these spellings all name
    // the same key.
    EXPECT_EQ(RegistryStore::splitKeyPath("\\SOFTWARE\\\\Zarvel\\"),
              (std::vector<std::string>{"SOFTWARE", "Zarvel"}));
    EXPECT_EQ(RegistryStore::splitKeyPath("a/b"), std::vector<std::string>{"a/b"});
}

TEST_F(RegistryStoreTest, DeleteKeyRemovesEverythingBelowButNotTheHive) {
    ASSERT_EQ(store.createKey(hive, "a\\b\\c"), RegistryStatus::Ok);
    ASSERT_EQ(store.writeValue(hive, "a\\b", "v", {RegSz, "x"}), RegistryStatus::Ok);
    // The key is deleted under another spelling, with a value and a sub-key still in it; its
    // parent "a" must survive.
    ASSERT_EQ(store.deleteKey(hive, "A\\B"), RegistryStatus::Ok);
    EXPECT_EQ(store.openKey(hive, "a\\b"), RegistryStatus::NotFound);
    EXPECT_EQ(store.openKey(hive, "a"), RegistryStatus::Ok);
    // An empty key path stands for the hive, which may not be deleted.
    EXPECT_EQ(store.deleteKey(hive, ""), RegistryStatus::AccessDenied);
}

TEST_F(RegistryStoreTest, MalformedValueFileFails) {
    ASSERT_EQ(store.createKey(hive, "k"), RegistryStatus::Ok);
    // There is no line feed to end the type, so the file cannot be split into type and data. That
    // is Failed and not NotFound, because the value does exist.
    ZarvelTest::writeFile(temp / "registry/HKEY_LOCAL_MACHINE/k/@v", "no type line");
    RegistryValue read;
    EXPECT_EQ(store.readValue(hive, "k", "v", read), RegistryStatus::Failed);
}

// Root is never denied: the cases run in a child that has given up root.
TEST_F(RegistryStoreTest, RefusedAccessIsAccessDenied) {
    // The child only collects statuses in a string, in the order of the calls; the comparison is
    // made out here, in the test's own process.
    const std::string report = ZarvelTest::inUnprivilegedChild(temp.path(), [&] {
        std::string results;
        auto note = [&](const char* what, RegistryStatus status) {
            results += std::string(what) + "=" + std::to_string(static_cast<int>(status)) + " ";
        };
        const std::string keyDirectory = temp / "registry/HKEY_LOCAL_MACHINE/k";
        // This and the first write must succeed, so that the later refusals come from the changed
        // mode and not from something missing.
        note("create", store.createKey(hive, "k\\sub"));
        note("write", store.writeValue(hive, "k", "v", {RegSz, "x"}));
        // A key that may not be written to: no value, no sub-key.
        chmod(keyDirectory.c_str(), 0555);
        note("write", store.writeValue(hive, "k", "w", {RegSz, "x"}));
        note("create", store.createKey(hive, "k\\other"));
        // Removing a file needs write permission on its directory, not on the file, so the
        // read-only key is enough to refuse it.
        note("delete", store.deleteValue(hive, "k", "v"));
        // A key that may not be entered: nothing below it can be reached.
        chmod(keyDirectory.c_str(), 0);
        RegistryValue read;
        // The sub-key exists but cannot be reached. The store has to answer AccessDenied here, not
        // NotFound, which would claim that the key is absent.
        note("open", store.openKey(hive, "k\\sub"));
        note("read", store.readValue(hive, "k", "v", read));
        // The mode is restored so that the directory can be entered and removed again.
        chmod(keyDirectory.c_str(), 0755);
        return results;
    });
    const int ok = static_cast<int>(RegistryStatus::Ok);
    const int denied = static_cast<int>(RegistryStatus::AccessDenied);
    std::string expected;
    for (auto [what, status] : std::initializer_list<std::pair<const char*, int>>{{"create", ok},
                                                                                  {"write", ok},
                                                                                  {"write", denied},
                                                                                  {"create", denied},
                                                                                  {"delete", denied},
                                                                                  {"open", denied},
                                                                                  {"read", denied}})
        expected += std::string(what) + "=" + std::to_string(status) + " ";
    EXPECT_EQ(report, expected);
}

// A symbolic link anywhere inside the store (a hive, a key in the middle of a path, the
// key itself) is never followed: what lies behind it can be neither read, written nor
// deleted through the store.
TEST_F(RegistryStoreTest, LinksInsideTheStoreAreNeverFollowed) {
    const std::string outside = temp / "outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((outside + "/inner").c_str(), 0755), 0);
    // Valid values lie behind the links on purpose: a store that followed one would return Ok and
    // "secret" where NotFound is expected.
    ZarvelTest::writeFile(outside + "/@v", "1\nsecret");
    ZarvelTest::writeFile(outside + "/inner/@v", "1\nsecret");
    ASSERT_EQ(store.createKey(hive, "real"), RegistryStatus::Ok);
    const std::string hiveDirectory = temp / "registry/HKEY_LOCAL_MACHINE";
    ASSERT_EQ(symlink(outside.c_str(), (hiveDirectory + "/middle").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (temp / "registry/HKEY_USERS").c_str()), 0);
    struct Case {
        std::string hive, key;
    };
    const Case cases[] = {
        {hive, "middle"},        // the key itself
        {hive, "middle\\inner"}, // a key in the middle of the path
        {"HKEY_USERS", ""},      // a hive
        {"HKEY_USERS", "inner"}, // a hive above the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hive + "\\" + c.key);
        RegistryValue read;
        EXPECT_EQ(store.openKey(c.hive, c.key), RegistryStatus::NotFound);
        EXPECT_EQ(store.readValue(c.hive, c.key, "v", read), RegistryStatus::NotFound);
        EXPECT_EQ(read.data, "");
        // For changes only the lack of success is required; which status they give is left open.
        EXPECT_NE(store.writeValue(c.hive, c.key, "w", {RegSz, "x"}), RegistryStatus::Ok);
        EXPECT_NE(store.createKey(c.hive, c.key + "\\new"), RegistryStatus::Ok);
        EXPECT_NE(store.deleteValue(c.hive, c.key, "v"), RegistryStatus::Ok);
        // For an empty key the call would be a deletion of the hive, which is refused with or
        // without a link and so would prove nothing.
        if (!c.key.empty()) {
            EXPECT_NE(store.deleteKey(c.hive, c.key), RegistryStatus::Ok);
        }
    }
    // Neither "@w" nor "new" may appear, and "@v" and "inner" must still be there: no write,
    // creation or deletion got through.
    EXPECT_EQ(ZarvelTest::listDirectory(outside), (std::vector<std::string>{"@v", "inner"}));
    EXPECT_EQ(ZarvelTest::listDirectory(outside + "/inner"), std::vector<std::string>{"@v"});
    EXPECT_EQ(ZarvelTest::readFile(outside + "/inner/@v"), "1\nsecret");
    // The links themselves are left alone too.
    EXPECT_EQ(ZarvelTest::listDirectory(hiveDirectory), (std::vector<std::string>{"middle", "real"}));
}

// A value name that is a link or a pipe is neither read through nor waited on.
TEST_F(RegistryStoreTest, ValueFileMustBeARegularFile) {
    ASSERT_EQ(store.createKey(hive, "k"), RegistryStatus::Ok);
    const std::string keyDirectory = temp / "registry/HKEY_LOCAL_MACHINE/k";
    ZarvelTest::writeFile(temp / "target", "1\nsecret");
    ASSERT_EQ(symlink((temp / "target").c_str(), (keyDirectory + "/@link").c_str()), 0);
    // The pipe has no writer, so an ordinary blocking open for reading would never return.
    ASSERT_EQ(mkfifo((keyDirectory + "/@pipe").c_str(), 0600), 0);
    RegistryValue read;
    EXPECT_EQ(store.readValue(hive, "k", "link", read), RegistryStatus::Failed);
    EXPECT_EQ(store.readValue(hive, "k", "pipe", read), RegistryStatus::Failed);
    EXPECT_EQ(read.data, "");
    // Writing replaces the link itself, never its target.
    ASSERT_EQ(store.writeValue(hive, "k", "link", {RegSz, "new"}), RegistryStatus::Ok);
    EXPECT_EQ(ZarvelTest::readFile(temp / "target"), "1\nsecret");
    // The link has been replaced by a regular file of the same name, so the value can now be read.
    ASSERT_EQ(store.readValue(hive, "k", "link", read), RegistryStatus::Ok);
    EXPECT_EQ(read.data, "new");
}

// The variable is read on each call of fromEnvironment, so the second call already gives the
// default directory.
TEST(RegistryStoreEnvironment, RootComesFromEnvironment) {
    setenv("ZARVEL_REGISTRY_ROOT", "/some/where", 1);
    EXPECT_EQ(RegistryStore::fromEnvironment().root(), "/some/where");
    unsetenv("ZARVEL_REGISTRY_ROOT");
    EXPECT_EQ(RegistryStore::fromEnvironment().root(), "/var/lib/zarvel/registry");
}

TEST(MultiString, EncodeAndDecode) {
    std::string bytes;
    ASSERT_TRUE(encodeMultiString({"a", "bc"}, bytes));
    // Each string is followed by a zero and the list by one more: a, 0, b, c, 0, 0 makes six
    // bytes.
    EXPECT_EQ(bytes, std::string("a\0bc\0\0", 6));
    // The ending zeros are taken off first, leaving "a", a zero and "bc"; the decoder takes the
    // last string without a terminator.
    EXPECT_EQ(decodeMultiString(withoutTrailingZeros(bytes)), (std::vector<std::string>{"a", "bc"}));
    ASSERT_TRUE(encodeMultiString({}, bytes));
    EXPECT_EQ(decodeMultiString(withoutTrailingZeros(bytes)), std::vector<std::string>{});
    // Lists that could not be read back as written are refused.
    EXPECT_FALSE(encodeMultiString({"a", "", "b"}, bytes));
    EXPECT_FALSE(encodeMultiString({std::string("a\0b", 3)}, bytes));
}

TEST(MultiString, DecodeRules) {
    // The second zero ends the list, so "b" is dropped.
    EXPECT_EQ(decodeMultiString(std::string("a\0\0b", 4)), std::vector<std::string>{"a"});
    // A zero at the very start is not the end of the list but an empty first string, and "a" still
    // follows.
    EXPECT_EQ(decodeMultiString(std::string("\0a", 2)), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(decodeMultiString("tail"), std::vector<std::string>{"tail"});
    EXPECT_EQ(withoutTrailingZeros(std::string("\0\0", 2)), "");
}

} // namespace
