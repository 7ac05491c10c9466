// The signature key file: parsing, errors that never show key material, finding the
// file, and the shipped default file whose values must never change.

#include "SignatureKeys.h"
#include "CryptoTestSupport.h"
#include "DataLogTestSettings.h"
#include "FileContents.h"
#include "Signature.h"
#include "TempDirectory.h"
#include "WinRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace ZarvelCorelib::Crypto;
using ZarvelCorelib::Exception;
namespace WinRegistry = ZarvelCorelib::WinRegistry;

namespace {

// Feeds key file texts and paths to SignatureKeys and checks the values, the exception or the path
// that comes back. Broken texts are made from a good one by exchanging its first occurrence of a
// part; if the part is not there, the test fails instead of quietly using the unchanged text.
// Where the key file is found depends on process-wide state, the environment and the
// local-settings store, so scoped objects set it up for a block and tests must not overlap in one
// process. The last test signs a fixed text with the shipped keys, so that any changed value shows
// up as another signature.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

TEST(SignatureKeys, ParsesAGoodFile) {
    // One text holds the permitted variations together: comments, blank and indented lines, blanks
    // around the equals sign, both line endings, hex digits in either case and a last line without
    // a line feed.
    const std::string text = "# signature keys\n"
                             "\n"
                             "   # indented comment\r\n"
                             "aes-key=000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F\n"
                             "  des-key   =   0123456789ABCDEF  \r\n"
                             "legacy-key = 133457799BBCDFF1\n"
                             "\t\n"
                             "md5-start = 0123456789ABCDEFFEDCBA9876543210\n"
                             "hsh-multiplier = 00000100000001B3"; // no final line feed
    SignatureKeys keys = SignatureKeys::parse(text, "test.keys");
    // Byte n of the key has the value n, so the loop finds swapped bytes as well as wrong ones.
    for (std::size_t n = 0; n < 32; ++n)
        EXPECT_EQ(keys.aesKey()[n], n);
    EXPECT_EQ(keys.desKey(), (SignatureKeys::DesKey{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(keys.legacyKey(), (SignatureKeys::DesKey{0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1}));
    // Eight digits form one word with the first digit highest: 01234567 is read as 0x01234567, not
    // byte-swapped.
    EXPECT_EQ(keys.md5Start(), (Md5::StartWords{0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u}));
    EXPECT_EQ(keys.hshMultiplier(), 0x100000001B3u);
}

TEST(SignatureKeys, MalformedFiles) {
    const std::string good = ZarvelTest::testKeyFileText();
    const std::string desLine = std::string("des-key = ") + ZarvelTest::testDesKey + "\n";
    struct Case {
        const char* what;
        std::string text;
        const char* errorClass;
        std::string messagePart;
    };
    // Most values break a single rule. The one with the 0x prefix still has 16 characters, so it
    // fails for the letter x and not for its length, while 0123456789ABCD is valid hex and fails
    // only for having 14 digits.
    const Case cases[] = {
        {"bad hex", replaced(good, desLine, "des-key = 0123456789ABCDEG\n"), "Parse_InvalidHex",
         "line 2: the value of \"des-key\" is not a hexadecimal number"},
        {"0x prefix", replaced(good, desLine, "des-key = 0x0123456789ABCD\n"), "Parse_InvalidHex", "line 2"},
        {"inner blank", replaced(good, desLine, "des-key = 01234567 89ABCDEF\n"), "Parse_InvalidHex",
         "line 2"},
        {"too short", replaced(good, desLine, "des-key = 0123456789ABCD\n"), "Parse_WrongLength",
         "\"des-key\" must have 16 hexadecimal digits, it has 14"},
        {"too long", replaced(good, desLine, "des-key = 0123456789ABCDEF00\n"), "Parse_WrongLength",
         "it has 18"},
        {"empty value", replaced(good, desLine, "des-key =\n"), "Parse_WrongLength", "it has 0"},
        {"unknown name", replaced(good, desLine, "des_key = 0123456789ABCDEF\n"), "Parse_UnknownName",
         "line 2: unknown key name"},
        {"name in upper case", replaced(good, desLine, "DES-KEY = 0123456789ABCDEF\n"), "Parse_UnknownName",
         "line 2"},
        {"duplicate", good + "des-key = FEDCBA9876543210\n", "Parse_Duplicate",
         "line 6: \"des-key\" is given more than once"},
        {"missing name", replaced(good, desLine, ""), "Parse_Missing",
         "\"site.keys\" does not give \"des-key\""},
        {"empty file", "", "Parse_Missing", "does not give \"aes-key\""},
        {"no equals sign", replaced(good, desLine, "des-key 0123456789ABCDEF\n"), "Parse_InvalidLine",
         "line 2: expected a line of the form name = HEX"},
        {"no name", replaced(good, desLine, "= 0123456789ABCDEF\n"), "Parse_InvalidLine", "line 2"},
    };
    // The cases throw different classes, so the common base is caught and the class is compared by
    // name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            SignatureKeys::parse(c.text, "site.keys");
            // Reached only if parse accepted the text; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getClassName(), c.errorClass);
            std::string message = e.getMessage(true);
            EXPECT_NE(message.find("site.keys"), std::string::npos) << message;
            EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
            // No key material in the message, neither the good values nor the broken one.
            for (const char* value :
                 {ZarvelTest::testAesKey, ZarvelTest::testDesKey, ZarvelTest::testLegacyKey,
                  ZarvelTest::testMd5Start, ZarvelTest::testHshMultiplier, "0123456789ABCD",
                  "FEDCBA9876543210", "01234567"})
                EXPECT_EQ(message.find(value), std::string::npos) << message;
        }
    }
}

TEST(SignatureKeys, FilesThatCannotBeRead) {
    ZarvelTest::TempDirectory directory;
    // Each with the system's reason.
    const std::pair<std::string, std::string> cases[] = {
        {directory / "missing.keys", "No such file or directory"}, {directory.path(), "Is a directory"}};
    for (const auto& [path, reason] : cases) {
        try {
            SignatureKeys::loadFile(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const SignatureKeys::Load_CannotRead& e) {
            // The whole message is compared, which fixes the class name in front, the quoted path
            // and the system's reason at the end.
            EXPECT_EQ(e.getMessage(true),
                      "Load_CannotRead: Cannot read the signature key file \"" + path + "\": " + reason);
        }
    }
}

TEST(SignatureKeys, CurrentFollowsTheConfiguredFile) {
    {
        // With no file configured, asking for the path fails in the same way as asking for the
        // keys.
        ZarvelTest::ScopedNoKeyFile noKeys;
        EXPECT_THROW(SignatureKeys::keyFilePath(), SignatureKeys::Load_NotConfigured);
        EXPECT_THROW(SignatureKeys::current(), SignatureKeys::Load_NotConfigured);
    }
    {
        ZarvelTest::ScopedKeyFile first(ZarvelTest::testKeyFileText());
        EXPECT_EQ(SignatureKeys::keyFilePath(), first.path());
        EXPECT_EQ(SignatureKeys::current().hshMultiplier(), 0x100000001B3u);
    }
    {
        // Only the multiplier differs from the block before, so keys kept from the earlier file
        // would give 0x100000001B3 instead of 3.
        ZarvelTest::ScopedKeyFile second(
            replaced(ZarvelTest::testKeyFileText(), "00000100000001B3", "0000000000000003"));
        EXPECT_EQ(SignatureKeys::current().hshMultiplier(), 3u);
    }
    {
        // The text also lacks the other four names, but the wrong length of the line that is there
        // is what gets reported.
        ZarvelTest::ScopedKeyFile broken("aes-key = 00\n");
        EXPECT_THROW(SignatureKeys::current(), SignatureKeys::Parse_WrongLength);
    }
    {
        ZarvelTest::TempDirectory directory;
        // Passing an ExistingFile names a path, whereas passing a string supplies the file's text.
        // Here the directory exists and the file does not.
        ZarvelTest::ScopedKeyFile missing(ZarvelTest::ScopedKeyFile::ExistingFile{directory / "gone.keys"});
        EXPECT_THROW(SignatureKeys::current(), SignatureKeys::Load_CannotRead);
    }
}

namespace {

// Points the local-settings store at a fresh directory and removes ZARVEL_ENV for the
// life of the object.
class ScopedSettingsStore {
public:
    ScopedSettingsStore() {
        // Both old values have to be saved before either variable is changed, or the destructor
        // would restore the test's own settings.
        keep("ZARVEL_REGISTRY_ROOT", root_);
        keep("ZARVEL_ENV", env_);
        setenv("ZARVEL_REGISTRY_ROOT", directory_.path().c_str(), 1);
        unsetenv("ZARVEL_ENV");
    }
    // Runs before the members are destroyed, so the variable no longer names the directory when
    // directory_ goes.
    ~ScopedSettingsStore() {
        restore("ZARVEL_REGISTRY_ROOT", root_);
        restore("ZARVEL_ENV", env_);
    }

private:
    // Leaves the optional empty when the variable is not set; a variable set to an empty text is
    // kept as such. The text is copied, because the pointer from getenv may become invalid with
    // the next setenv.
    static void keep(const char* name, std::optional<std::string>& value) {
        if (const char* current = std::getenv(name))
            value = current;
    }
    // A variable that was not set before is removed again rather than set to an empty text, since
    // code can tell the two apart.
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ZarvelTest::TempDirectory directory_;
    // The values from before, with no value meaning that the variable was not set.
    std::optional<std::string> root_, env_;
};

} // namespace

TEST(SignatureKeys, LocalSettingComesBeforeTheEnvironment) {
    // The fresh store keeps settings of the machine from taking part, and keeps those written
    // below out of the real store.
    ScopedSettingsStore store;
    ZarvelTest::ScopedKeyFile fromEnvironment(ZarvelTest::testKeyFileText());
    const std::string key = "SOFTWARE\\Zarvel\\Resources";
    EXPECT_EQ(SignatureKeys::keyFilePath(), fromEnvironment.path()) << "no setting";

    // An empty setting counts as none and does not hide the environment's file.
    WinRegistry::setString("HKEY_LOCAL_MACHINE", key, "SignatureKeyFile", "");
    EXPECT_EQ(SignatureKeys::keyFilePath(), fromEnvironment.path()) << "an empty setting";

    WinRegistry::setString("HKEY_LOCAL_MACHINE", key, "SignatureKeyFile", ZarvelTest::defaultKeyFilePath());
    EXPECT_EQ(SignatureKeys::keyFilePath(), ZarvelTest::defaultKeyFilePath());
    // The multiplier differs from the one in the environment's file, so this shows that the keys
    // are loaded from the setting's path too.
    EXPECT_EQ(SignatureKeys::current().hshMultiplier(), 0xE28806B8A5FDFD61u) << "the setting's file is used";

    // The variable replaces the key in which the setting is looked up. Nothing is stored under the
    // new key yet, so the environment's file applies again although the old setting still exists.
    setenv("ZARVEL_ENV", "SOFTWARE\\Elsewhere", 1);
    EXPECT_EQ(SignatureKeys::keyFilePath(), fromEnvironment.path()) << "ZARVEL_ENV moves the setting";
    // The path is returned as it is stored; no file of that name is created here.
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Elsewhere", "SignatureKeyFile", "/moved.keys");
    EXPECT_EQ(SignatureKeys::keyFilePath(), "/moved.keys");
    // Back to the usual key, as the next value is written there.
    unsetenv("ZARVEL_ENV");

    const std::uint32_t number = 5;
    // Replaces the text with a number. The environment still names a good file, yet the lookup
    // must report the error instead of falling back to it.
    WinRegistry::set("HKEY_LOCAL_MACHINE", key, "SignatureKeyFile", 4, &number, sizeof number);
    try {
        SignatureKeys::keyFilePath();
        ADD_FAILURE() << "a setting of the wrong type is an error";
    } catch (const SignatureKeys::Load_NotConfigured& error) {
        // The outer error says that no file could be determined, and the nested one carries the
        // cause from the store.
        ASSERT_EQ(error.getNested().size(), 1u);
        EXPECT_EQ(error.getNested()[0].getClassName(), "Get_WrongType");
    }
}

// The shipped default values are fixed: stored files and the collecting server depend on
// them. These signatures pin every one of the five values.
TEST(SignatureKeys, DefaultKeyFileNeverChanges) {
    // Loaded once on its own first, so that an unreadable or malformed file is reported as such
    // and not as a wrong signature.
    ASSERT_NO_THROW(SignatureKeys::loadFile(ZarvelTest::defaultKeyFilePath()));
    ZarvelTest::ScopedKeyFile defaults(
        ZarvelTest::ScopedKeyFile::ExistingFile{ZarvelTest::defaultKeyFilePath()});
    // All three signatures cover this same text, so changing a single character of it changes
    // every expected value below.
    const std::string text = "@META:\nlog.type=zarvel\n\n\n";

    Signature own(2, true); // aes-key, md5-start
    own.digest(text);
    // With true as the last argument the result starts with the name of the method, here AES(MD5);
    // with false, as in the next check, it is the bare hex text.
    EXPECT_EQ(own.signature(2, true),
              "AES(MD5):FDD801BCCB2DE3A26739FD6E654467CE9164CAACC2FF510DDA89A78BBB8036C7");

    Signature standard(2, false); // legacy-key
    standard.digest(text);
    EXPECT_EQ(standard.signature(3, false), "52DC69E93A3CF5C2DC130A3E09507B59");

    Signature hsh(1, false); // des-key, hsh-multiplier
    hsh.digest(text);
    EXPECT_EQ(hsh.signature(1, true), "DES(HSH):CAE97E7D6CC9DD484DD23C41C050019EFEF94877935E46AF");
}
