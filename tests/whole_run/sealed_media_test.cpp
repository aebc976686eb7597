// Sealed media: mavo-media seals Setup.exe with the checksum list it
// ships, and such a Setup.exe installs from exactly that list or nothing.
// Each way of taking the list away is installed in mavo-sim with the
// defaults: nothing is installed, the damaged-list box and the incomplete
// end, exit 1603. The same media unsealed install as before.
#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "platform/file_faults.h"
#include "platform/pe_resources.h"
#include "platform/sha256.h"
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"
#include "tests/whole_run/run_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// Builds sealed media with mavo-media, changes a copy, installs it with mavo-sim and compares the
// printed events and the C: folder with what should come of it. SetUp makes two sets, "pristine"
// and "other", which differ only in the lesson. Install copies the pristine set afresh, applies
// one change and runs a script, and Installed then counts what that run left, so it must be asked
// after Install and before the next one. All state lies on disk below root. The last test uses the
// WholeRun fixture in place of the two programs.
const std::string Sim = MAVO_SIM_EXE;
const std::string MediaTool = MAVO_MEDIA_EXE;

const std::string UpToCopy =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\n";
const std::string Defaults = UpToCopy + "await box Installation successful\nkey Enter\n";
const std::string ListDamaged = UpToCopy + "await box in\nkey Enter\nawait box Installation incomplete\nkey Enter\n";
const std::string ListDamagedEvents =
    "msgbox \"in\" \"file damaged: setup.crc\" -> Ok\nmsgbox \"Installation incomplete\" \"C\\xA7i \\xA6\\xB5t "
    "ch\\xA5" "a xong: setup.crc b\\xDE h\\xE1ng,\\x0D2 file ch\\xA5" "a ch\\xD0p.\\x0DInstallation incomplete: "
    "setup.crc is damaged,\\x0D2 files not installed.\" -> Ok\nexit 1603\n";

class SealedMedia : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshFolder(std::string("sealed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Must come before Make, which hands this file to mavo-media as --setup.
        media::Write(fs::path(root) / "Setup.exe", OurTinyProgram());
        Make("payload", "pristine", "the lesson");
        Make("other-payload", "other", "another lesson");
    }

    // Media of a payload of two files.
    void Make(const std::string& payloadName, const std::string& out, const std::string& lesson) {
        fs::path p = fs::path(root) / payloadName;
        fs::create_directories(p);
        media::Write(p / "mavo.exe", media::SampleText(12000, 5));
        media::Write(p / "lesson.dat", lesson);
        ToolRun r = RunCommand("'" + MediaTool + "' --payload '" + p.string() + "' --out '" + root + "/" + out + "' --setup '" +
                               root + "/Setup.exe' 2>&1");
        // A failure here leaves only Make, but as it is fatal within SetUp, googletest skips the
        // test body.
        ASSERT_EQ(r.code, 0) << r.output;
    }

    fs::path Media() const { return fs::path(root) / "media"; }
    fs::path C() const { return fs::path(root) / "C"; }

    // A fresh copy of the media, changed, installed with a script.
    std::string Install(const std::function<void(const fs::path&)>& change, const std::string& script) {
        // Both folders go first, so neither a change to the media nor an installed file carries
        // over from the run before.
        fs::remove_all(Media());
        fs::remove_all(C());
        fs::copy(fs::path(root) / "pristine", Media());
        // The shortcut needs the desktop folder. Without it an extra Error box would open, which
        // the scripts do not await.
        fs::create_directories(C() / "Users" / "An" / "desktop");
        change(Media());
        media::Write(fs::path(root) / "run.script", script);
        // The backslashes of USERPROFILE are halved twice, by C++ and by the shell, which sees
        // them unquoted: four here become two, then one, giving C:\Users\An. The exit code of the
        // command is dropped, so tests look for the "exit N" line in the output.
        return RunCommand("'" + Sim + "' --cwd '" + Media().string() + "' --drive 'C=" + C().string() + "' --shots '" + root +
                          "/shots' --env USERPROFILE=C:\\\\Users\\\\An --script '" + root + "/run.script' 2>/dev/null")
            .output;
    }

    // Counts the entries directly in C:\mavo, where a folder would count as one. userinfo.inp
    // holds the user's details and is no payload file, so it is left out. If C:\mavo was never
    // made the answer is 0.
    std::size_t Installed() const {
        std::size_t n = 0;
        if (fs::exists(C() / "mavo"))
            for (const auto& e : fs::directory_iterator(C() / "mavo")) n += e.path().filename() != "userinfo.inp";
        return n;
    }

    // Named after the running test, so tests do not share files. The commands put it between
    // single quotes, so it must not contain one.
    std::string root;
};

TEST_F(SealedMedia, MediaToolSealsSetupWithTheListItShips) {
    PeImage image;
    std::string why;
    ASSERT_TRUE(ReadPeImage(media::Read(fs::path(root) / "pristine" / "Setup.exe"), image, why)) << why;
    const PeResource* seal = FindPeResource(image, PeTypeRcData, SealResource);
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->data, FormatSeal(media::Read(fs::path(root) / "pristine" / "setup.crc")));
    std::string digest;
    EXPECT_TRUE(ParseSeal(seal->data, digest));
    // coreutils' sha256sum takes the same digest of the list.
    ToolRun sum = RunCommand("sha256sum '" + root + "/pristine/setup.crc'");
    // sha256sum prints the digest first, 32 bytes as 64 hex digits, and then the file name.
    EXPECT_EQ(sum.output.substr(0, 64), digest);
}

TEST_F(SealedMedia, WhateverTakesTheListAwayNothingIsInstalled) {
    const fs::path otherList = fs::path(root) / "other" / "setup.crc";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& m) { fs::remove(m / "setup.crc"); }},
        {"a folder", [](const fs::path& m) {
             fs::remove(m / "setup.crc");
             fs::create_directory(m / "setup.crc");
         }},
        {"a dangling link", [](const fs::path& m) {
             fs::remove(m / "setup.crc");
             fs::create_symlink("gone.crc", m / "setup.crc");
         }},
        {"a link to a folder", [](const fs::path& m) {
             fs::remove(m / "setup.crc");
             fs::create_directory(m / "elsewhere");
             fs::create_symlink("elsewhere", m / "setup.crc");
         }},
        {"from other media", [&](const fs::path& m) { fs::copy_file(otherList, m / "setup.crc", fs::copy_options::overwrite_existing); }},
        // A list of CRC-32s that match, sealed anew: anyone can make such a
        // list, so a sealed program takes SHA-256 digests only.
        {"a version-1 list under its own seal", [&](const fs::path& m) {
             ChecksumList list;
             std::string why;
             ASSERT_TRUE(ParseChecksumList(media::Read(m / "setup.crc"), list, why)) << why;
             list.version = 1;
             const std::string payload = fs::path(root).string() + "/payload/";
             for (ChecksumEntry& e : list.entries) {
                 std::string bytes = media::Read(payload + e.stored);
                 e.crc = Crc32Update(0, bytes.data(), bytes.size());
                 e.sha256.clear();
             }
             const std::string text = FormatChecksumList(list);
             media::Write(m / "setup.crc", text);
             SetupEdits edits;
             edits.seal = FormatSeal(text);
             ASSERT_TRUE(EditSetupResources((m / "Setup.exe").string(), edits, why)) << why;
         }},
        {"from other media, with their files", [&](const fs::path& m) {
             for (const char* f : {"setup.crc", "lesson.daZ"})
                 fs::copy_file(fs::path(root) / "other" / f, m / f, fs::copy_options::overwrite_existing);
         }},
        {"a byte more", [](const fs::path& m) { media::Write(m / "setup.crc", media::Read(m / "setup.crc") + "\r\n"); }},
        {"empty", [](const fs::path& m) { media::Write(m / "setup.crc", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string events = Install(c.change, ListDamaged);
        EXPECT_NE(events.find(ListDamagedEvents), std::string::npos) << events;
        EXPECT_EQ(Installed(), 0u);
    }
    // A list the user cannot read, where permissions hold (not for root).
    if (::geteuid() != 0) {
        std::string events = Install([](const fs::path& m) { ::chmod((m / "setup.crc").c_str(), 0); }, ListDamaged);
        EXPECT_NE(events.find(ListDamagedEvents), std::string::npos) << events;
        EXPECT_EQ(Installed(), 0u);
    }
}

TEST_F(SealedMedia, AKeptSealInstallsAndUnsealedMediaInstallAsBefore) {
    std::string events = Install([](const fs::path&) {}, Defaults);
    EXPECT_NE(events.find(SuccessEvent + "\nexit 0\n"), std::string::npos) << events;
    // The two are mavo.exe and lesson.dat.
    EXPECT_EQ(Installed(), 2u);
    // The same Setup.exe without its seal: the list is optional again.
    auto unsealed = [&](const fs::path& m) { media::Write(m / "Setup.exe", OurTinyProgram()); };
    // These are the bytes SetUp gave to mavo-media, before any seal was added.
    events = Install(unsealed, Defaults);
    EXPECT_NE(events.find(SuccessEvent + "\nexit 0\n"), std::string::npos) << events;
    // Install has restored the sealed Setup.exe, so the seal must be taken off again before the
    // list is removed.
    events = Install([&](const fs::path& m) { unsealed(m); fs::remove(m / "setup.crc"); }, Defaults);
    EXPECT_NE(events.find(SuccessEvent + "\nexit 0\n"), std::string::npos) << events;
    EXPECT_EQ(Installed(), 2u);
    // A seal that does not read seals against everything.
    events = Install([](const fs::path& m) {
        SetupEdits e;
        // The digest has 2 hex digits where SHA-256 needs 64. The list itself stays intact, so the
        // refusal comes from the seal alone.
        e.seal = "MAVO seal 1\r\nsetup.crc 00\r\n";
        std::string why;
        // Leaves only the lambda on failure; the install would still run.
        ASSERT_TRUE(EditSetupResources((m / "Setup.exe").string(), e, why)) << why;
    }, ListDamaged);
    EXPECT_NE(events.find(ListDamagedEvents), std::string::npos) << events;
    EXPECT_EQ(Installed(), 0u);
}

// A list that opens and then does not read (a bad sector), in this
// process, where the file layer's faults reach it.
class SealedRun : public WholeRun {};

TEST_F(SealedRun, AListThatDoesNotReadInstallsNothing) {
    StandardPayload();
    ChecksumList sums;
    sums.entries = {{"main.exZ", "main.exe", static_cast<std::int32_t>(mainExe.size()), 0, Sha256Hex(mainExe.data(), mainExe.size())},
                    {"data.daZ", "data.dat", static_cast<std::int32_t>(dataDat.size()), 0, Sha256Hex(dataDat.data(), dataDat.size())}};
    const std::string list = FormatChecksumList(sums);
    media::Write(mediaDir / "setup.crc", list);
    SetupEdits e;
    e.seal = FormatSeal(list);
    std::string sealed, why;
    ASSERT_TRUE(EditSetupBytes(OurTinyProgram(), e, sealed, why)) << why;
    media::Write(mediaDir / "Setup.exe", sealed);
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    fs::remove_all(C("mavo"));
    options.pageActions["CopyFilesPage"] = [] { FileFaultReadFailsAfter("setup.crc", 10); };
    r = Run();
    EXPECT_EQ(r.exitCode, 1603);
    const std::vector<std::string> titles = {" Create a shortcut", "in", "Installation incomplete"};
    EXPECT_EQ(r.titles, titles);
    EXPECT_FALSE(fs::exists(C("mavo/main.exe")));
    EXPECT_FALSE(fs::exists(C("mavo/data.dat")));
}

}  // namespace
