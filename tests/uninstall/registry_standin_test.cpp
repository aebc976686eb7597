// The stand-in's registry: the keys live in C:\registry\HKCU.reg on the
// simulated drive, where a test (or a person) reads them as text.
#include "platform/registry.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/install_media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Checks the simulated registry from two sides: through the Registry functions and through the
// text file that holds the keys. The fixture maps drive C to a fresh temporary folder, so each
// test begins without any keys. One test sets values and compares the whole file, one deletes keys
// from the deepest up, and the last writes the file by hand to see what the reader accepts.
class RegistryStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        drive = fs::temp_directory_path() / ("mavo-registry-" + std::to_string(::getpid()));
        fs::remove_all(drive);
        fs::create_directories(drive);
        StandInSetDriveFolder('C', drive.string().c_str());
    }
    void TearDown() override {
        // The mapping goes first, so that drive C does not go on pointing at a deleted folder.
        StandInSetDriveFolder('C', nullptr);
        fs::remove_all(drive);
    }
    std::string File() const { return media::Read(drive / "registry" / "HKCU.reg"); }
    fs::path drive;
};

const std::string Key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MAVO";

TEST_F(RegistryStandIn, ValuesReadBackAndTheFileShowsThem) {
    // Holds what the file format has to escape: quotes, backslashes, a tab and a CR LF. The UTF-8
    // bytes of the name are stored as they are, as the file comparison below shows.
    const std::string awkward = "\"C:\\Users\\Nguy\xE1\xBB\x85n\\Uninstall.exe\" /S\ttab\r\n";
    ASSERT_TRUE(RegistrySetString(Key, "DisplayName", "MAVO"));
    ASSERT_TRUE(RegistrySetString(Key, "UninstallString", awkward));
    ASSERT_TRUE(RegistrySetNumber(Key, "NoModify", 1));
    // The largest 32-bit value, which must survive without turning negative or being cut.
    ASSERT_TRUE(RegistrySetNumber(Key, "EstimatedSize", 0xFFFFFFFFu));
    std::string s;
    std::uint32_t n = 0;
    EXPECT_TRUE(RegistryGetString(Key, "UninstallString", s));
    EXPECT_EQ(s, awkward);
    // Keys and names are found without regard to case, as Windows finds them.
    EXPECT_TRUE(RegistryGetString("software\\microsoft\\windows\\currentversion\\uninstall\\mavo", "displayname", s));
    EXPECT_EQ(s, "MAVO");
    EXPECT_TRUE(RegistryGetNumber(Key, "EstimatedSize", n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
    // A value of the other type is not there.
    EXPECT_FALSE(RegistryGetNumber(Key, "DisplayName", n));
    EXPECT_FALSE(RegistryGetString(Key, "NoModify", s));
    // Setting a value again replaces it.
    ASSERT_TRUE(RegistrySetNumber(Key, "NoModify", 0));
    EXPECT_TRUE(RegistryGetNumber(Key, "NoModify", n));
    EXPECT_EQ(n, 0u);
    // The order is that of the first setting: NoModify was set again last but keeps its place
    // before EstimatedSize. Control bytes appear as \x and two upper-case digits, numbers as eight
    // lower-case ones.
    EXPECT_EQ(File(),
              "MAVO registry 1\n[" + Key +
                  "]\n\"DisplayName\"=\"MAVO\"\n"
                  "\"UninstallString\"=\"\\\"C:\\\\Users\\\\Nguy\xE1\xBB\x85n\\\\Uninstall.exe\\\" /S\\x09tab\\x0D\\x0A\"\n"
                  "\"NoModify\"=dword:00000000\n\"EstimatedSize\"=dword:ffffffff\n");
}

TEST_F(RegistryStandIn, KeysGoWholeAndOnlyWithoutKeysBelowThem) {
    ASSERT_TRUE(RegistrySetString(Key, "DisplayName", "MAVO"));
    ASSERT_TRUE(RegistrySetString(Key + "\\Below", "x", "y"));
    // Nobody set a value here: setting one in a deeper key is enough to make the keys above it
    // exist.
    EXPECT_TRUE(RegistryKeyExists("Software\\Microsoft"));
    EXPECT_FALSE(RegistryDeleteKey(Key));
    EXPECT_TRUE(RegistryKeyExists(Key));
    // The lower key has to go first; after that the same call on Key, refused above, succeeds.
    EXPECT_TRUE(RegistryDeleteKey(Key + "\\Below"));
    EXPECT_TRUE(RegistryDeleteKey(Key));
    EXPECT_FALSE(RegistryKeyExists(Key));
    std::string s;
    EXPECT_FALSE(RegistryGetString(Key, "DisplayName", s));
    // A key that was never there is gone already.
    EXPECT_TRUE(RegistryDeleteKey(Key));
}

TEST_F(RegistryStandIn, BadKeyNamesAndAFileNotOursGiveNoValues) {
    // An empty name, a leading backslash and a doubled backslash each leave an empty part in the
    // key path.
    EXPECT_FALSE(RegistrySetString("", "a", "b"));
    EXPECT_FALSE(RegistrySetString("\\Software", "a", "b"));
    EXPECT_FALSE(RegistrySetString("Software\\\\x", "a", "b"));
    // Made by hand, since the refused calls above cannot be counted on to have created the folder.
    fs::create_directories(drive / "registry");
    // The key and the value are well formed; only the first line differs from "MAVO registry 1",
    // and that is enough for nothing to be read.
    media::Write(drive / "registry" / "HKCU.reg", "REGEDIT4\n[" + Key + "]\n\"DisplayName\"=\"x\"\n");
    std::string s;
    EXPECT_FALSE(RegistryGetString(Key, "DisplayName", s));
    // Damaged lines of our own file are passed over, the rest read.
    media::Write(drive / "registry" / "HKCU.reg", "MAVO registry 1\n[" + Key +
                                                      "]\n\"A\"=dword:zz\n\"B\"=\"\\x4\"\n\"C\"=\"ok\"\n\"D\n");
    // C stands between the damaged lines: A has digits that are not hex, B has one hex digit where
    // two are needed, and D has no closing quote or value.
    EXPECT_TRUE(RegistryGetString(Key, "C", s));
    EXPECT_EQ(s, "ok");
    std::uint32_t n;
    EXPECT_FALSE(RegistryGetNumber(Key, "A", n));
    EXPECT_FALSE(RegistryGetString(Key, "B", s));
}

}  // namespace
