// Media built by mavo-media, damaged on the way to the user, installed in
// mavo-sim with docs/mavo-sim.md's defaults script: whatever the damage, no run
// leaves a wrong or cut file under a payload file's name, nor a file under
// a name of no payload file, and a run whose media were damaged never ends
// with the success box. Each fault is tried on a packed file and on a
// stored one (data the packer stores as it is). The media carry a checksum
// list, so each damage ends in the box of the damaged file and the
// incomplete end, exit 1603.
#include "tests/support/random_bytes.h"
#include "tests/support/tool_run.h"
#include "codec/checksum_list.h"
#include "tests/whole_run/run_fixture.h"
#include "tests/support/our_program.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>

namespace {

const std::string Sim = MAVO_SIM_EXE;
const std::string MediaTool = MAVO_MEDIA_EXE;

const std::string Defaults =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\nawait box Installation successful\nkey Enter\n";

// Up to the copy page as Defaults, then the box of the damaged file and
// the incomplete end.
const std::string UpToCopy =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\n";
const std::string DamagedFile =
    UpToCopy + "await box in\nkey Enter\nawait box Installation incomplete\nkey Enter\n";
// The end after one file missing or damaged.
const std::string IncompleteOne =
    "msgbox \"Installation incomplete\" \"C\\xA7i \\xA6\\xB5t ch\\xA5" "a xong: 1 file b\\xDE h\\xE1ng ho\\xB5"
    "c thi\\xD5u.\\x0DInstallation incomplete:\\x0D1 file damaged or missing.\" -> Ok\nexit 1603\n";

std::string Shell(const std::string& command, int& code) {
    ToolRun r = RunCommand(command);
    code = r.code;
    return r.output;
}

void FlipBit(const fs::path& file, std::size_t at, int bit) {
    std::string b = media::Read(file);
    b[at] = static_cast<char>(b[at] ^ (1 << bit));
    media::Write(file, b);
}

void SetSizeField(const fs::path& file, std::uint32_t size) {
    std::string b = media::Read(file);
    for (int i = 0; i < 4; ++i) b[256 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
    media::Write(file, b);
}

void Cut(const fs::path& file, std::size_t size) {
    std::string b = media::Read(file);
    media::Write(file, b.substr(0, size));
}

class DamagedMedia : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshFolder(std::string("damaged-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        payload = {{"main.exe", media::SampleText(20000, 3)},
                   {"data.dat", RandomText(9000)},
                   {"mavo.ico", std::string(766, '\x11')},
                   {"clip.avi", RandomBytes(12000, 5)}};
        fs::create_directories(fs::path(root) / "payload");
        for (const auto& [name, bytes] : payload) media::Write(fs::path(root) / "payload" / name, bytes);
        int code = -1;
        std::string out = Shell("'" + MediaTool + "' --payload '" + root + "/payload' --out '" + root + "/pristine' 2>&1", code);
        ASSERT_EQ(code, 0) << out;
        media::Write(fs::path(root) / "defaults.script", Defaults);
    }

    static std::string RandomText(std::size_t n) {
        std::string s = media::SampleText(n, 9);
        for (std::size_t i = 0; i < s.size(); i += 7) s[i] = static_cast<char>(i * 31);
        return s;
    }

    struct Outcome {
        std::string events;
        bool success;
    };

    // A fresh copy of the media, damaged, installed with a script.
    Outcome Install(const std::function<void(const fs::path&)>& damage, const std::string& script = Defaults) {
        fs::path mediaDir = fs::path(root) / "media", driveC = fs::path(root) / "C";
        fs::remove_all(mediaDir);
        fs::remove_all(driveC);
        fs::copy(fs::path(root) / "pristine", mediaDir);
        fs::create_directories(driveC / "Users" / "An" / "desktop");
        damage(mediaDir);
        media::Write(fs::path(root) / "run.script", script);
        int code = -1;
        std::string events = Shell("'" + Sim + "' --cwd '" + mediaDir.string() + "' --drive 'C=" + driveC.string() +
                                       "' --shots '" + root + "/shots' --env USERPROFILE=C:\\\\Users\\\\An --script '" + root +
                                       "/run.script' 2>/dev/null",
                                   code);
        return {events, events.find(SuccessEvent) != std::string::npos};
    }

    // Every file in the install folder is a payload file, whole, or the
    // user's details.
    ::testing::AssertionResult NothingWrongInstalled() const {
        fs::path folder = fs::path(root) / "C" / "mavo";
        if (!fs::exists(folder)) return ::testing::AssertionSuccess();
        for (const auto& e : fs::directory_iterator(folder)) {
            std::string name = e.path().filename().string();
            if (name == "userinfo.inp") continue;
            auto it = payload.find(name);
            if (it == payload.end()) return ::testing::AssertionFailure() << "a file of no payload: " << name;
            if (media::Read(e.path()) != it->second) return ::testing::AssertionFailure() << "wrong or cut: " << name;
        }
        return ::testing::AssertionSuccess();
    }

    std::size_t InstalledCount() const {
        fs::path folder = fs::path(root) / "C" / "mavo";
        std::size_t n = 0;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename() != "userinfo.inp";
        return n;
    }

    std::string root;
    std::map<std::string, std::string> payload;
};

// The two files every fault is tried on: one packed, one stored.
struct Target {
    const char* packed;
    const char* name;
    bool stored;
};
const Target Targets[] = {{"data.daZ", "data.dat", false}, {"clip.avZ", "clip.avi", true}};
const std::string Marker("\0MAVOS", 6);

bool IsStored(const fs::path& file, const std::string& name) {
    return media::Read(file).compare(1 + name.size(), Marker.size(), Marker) == 0;
}

TEST_F(DamagedMedia, UndamagedMediaInstallEveryFile) {
    Outcome o = Install([](const fs::path&) {});
    EXPECT_TRUE(o.success) << o.events;
    EXPECT_TRUE(NothingWrongInstalled());
    EXPECT_EQ(InstalledCount(), payload.size());
    for (const Target& t : Targets) EXPECT_EQ(IsStored(fs::path(root) / "pristine" / t.packed, t.name), t.stored) << t.packed;
}

// A bit flipped in a packed file: in its name, its size or its stream, the
// run tells the damaged file, installs nothing under its name and ends
// incomplete. The name field's unused bytes mean nothing (a
// stored file's marker is not among them: without it the bytes are taken
// for a stream, which does not decode to them).
TEST_F(DamagedMedia, ABitFlippedAnywhereInAPackedFileInstallsNothingWrong) {
  for (const Target& t : Targets) {
    SCOPED_TRACE(t.packed);
    const std::size_t packedSize = fs::file_size(fs::path(root) / "pristine" / t.packed);
    struct Flip {
        std::size_t at;
        int bit;
    };
    std::vector<Flip> flips = {{0, 0}, {0, 3}, {1, 0}, {4, 5}, {8, 1}, {9, 0}, {200, 2}, {255, 7},
                               {256, 0}, {257, 4}, {258, 0}, {259, 7}, {260, 0}, {261, 6}, {300, 3}};
    for (std::size_t at = 500; at < packedSize - 1; at += packedSize / 9) flips.push_back({at, static_cast<int>(at % 8)});
    flips.push_back({packedSize - 2, 1});
    flips.push_back({packedSize - 1, 0});
    flips.push_back({packedSize - 1, 7});
    const std::size_t nameEnd = 1 + std::string(t.name).size() + (t.stored ? Marker.size() : 0);
    for (const Flip& f : flips) {
        SCOPED_TRACE("byte " + std::to_string(f.at) + " bit " + std::to_string(f.bit));
        Outcome o = Install([&](const fs::path& m) { FlipBit(m / t.packed, f.at, f.bit); });
        EXPECT_TRUE(NothingWrongInstalled()) << o.events;
        bool unused = f.at >= nameEnd && f.at < 256;
        // A stream's last byte may end in padding bits; every byte of a
        // stored file counts.
        if (unused) EXPECT_TRUE(o.success) << o.events;
        else if (f.at < packedSize - 1 || t.stored) {
            o = Install([&](const fs::path& m) { FlipBit(m / t.packed, f.at, f.bit); }, DamagedFile);
            EXPECT_FALSE(o.success) << o.events;
            // No run-time error: a damaged file, told, the others installed.
            EXPECT_NE(o.events.find("msgbox \"in\" \"file damaged: " + std::string(t.packed) + "\" -> Ok\n" + IncompleteOne),
                      std::string::npos)
                << o.events;
            EXPECT_FALSE(fs::exists(fs::path(root) / "C" / "mavo" / t.name));
            EXPECT_EQ(InstalledCount(), payload.size() - 1);
        }
    }
  }
}

// Without the list (and the seal that would require it) a flipped byte of
// a stored file cannot be seen: the
// run installs it as it is on the media, like any other file, and ends as
// usual. The header is checked still.
TEST_F(DamagedMedia, WithoutTheListAStoredFileInstallsAsItIs) {
    const std::size_t size = fs::file_size(fs::path(root) / "pristine" / "clip.avZ");
    for (std::size_t at : {std::size_t{260}, size / 2, size - 1}) {
        SCOPED_TRACE(at);
        Outcome o = Install([&](const fs::path& m) {
            ASSERT_TRUE(UnsealSetup(m));
            fs::remove(m / "setup.crc");
            FlipBit(m / "clip.avZ", at, 3);
        });
        EXPECT_TRUE(o.success) << o.events;
        std::string want = payload["clip.avi"];
        want[at - 260] = static_cast<char>(want[at - 260] ^ 8);
        EXPECT_EQ(media::Read(fs::path(root) / "C" / "mavo" / "clip.avi"), want);
    }
    Outcome o = Install([&](const fs::path& m) {
        ASSERT_TRUE(UnsealSetup(m));
        fs::remove(m / "setup.crc");
        SetSizeField(m / "clip.avZ", 11999);
    });
    EXPECT_FALSE(o.success) << o.events;
    EXPECT_NE(o.events.find("exit 1603"), std::string::npos) << o.events;
    EXPECT_FALSE(fs::exists(fs::path(root) / "C" / "mavo" / "clip.avi"));
}

TEST_F(DamagedMedia, AChangedSizeOrACutFileInstallsNothingWrong) {
  for (const Target& t : Targets) {
    SCOPED_TRACE(t.packed);
    const std::size_t packedSize = fs::file_size(fs::path(root) / "pristine" / t.packed);
    const std::uint32_t size = static_cast<std::uint32_t>(payload[t.name].size());
    const fs::path file = t.packed;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"size 0", [&](const fs::path& m) { SetSizeField(m / file, 0); }},
        {"size 1000", [&](const fs::path& m) { SetSizeField(m / file, 1000); }},
        {"size one less", [&](const fs::path& m) { SetSizeField(m / file, size - 1); }},
        {"size one more", [&](const fs::path& m) { SetSizeField(m / file, size + 1); }},
        {"size huge", [&](const fs::path& m) { SetSizeField(m / file, 0x7FFFFFFF); }},
        {"cut in the name field", [&](const fs::path& m) { Cut(m / file, 100); }},
        {"cut in the size field", [&](const fs::path& m) { Cut(m / file, 258); }},
        {"cut after the header", [&](const fs::path& m) { Cut(m / file, 260); }},
        {"cut in half", [&](const fs::path& m) { Cut(m / file, packedSize / 2); }},
        {"last byte gone", [&](const fs::path& m) { Cut(m / file, packedSize - 1); }},
        {"another file's bytes", [&](const fs::path& m) { fs::copy_file(m / "main.exZ", m / file, fs::copy_options::overwrite_existing); }},
        {"a byte more", [&](const fs::path& m) { media::Write(m / file, media::Read(m / file) + "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes after a stream are never read (below).
        if (!t.stored && std::string(c.what) == "a byte more") continue;
        Outcome o = Install(c.damage, DamagedFile);
        EXPECT_FALSE(o.success) << o.events;
        EXPECT_NE(o.events.find("msgbox \"in\" \"file damaged: " + std::string(t.packed) + "\" -> Ok\n" + IncompleteOne),
                  std::string::npos)
            << o.events;
        EXPECT_TRUE(NothingWrongInstalled()) << o.events;
        EXPECT_FALSE(fs::exists(fs::path(root) / "C" / "mavo" / t.name));
    }
  }
}

// A file that does not match its checksum leaves an earlier copy of it as
// it was, and no temporary file.
TEST_F(DamagedMedia, AnEarlierCopyStaysWhenTheNewOneIsDamaged) {
  for (const Target& t : Targets) {
    SCOPED_TRACE(t.packed);
    const std::size_t packedSize = fs::file_size(fs::path(root) / "pristine" / t.packed);
    for (std::size_t at : {std::size_t{257}, std::size_t{300}, packedSize / 2, packedSize - 2}) {
        SCOPED_TRACE(at);
        Outcome o = Install(
            [&](const fs::path& m) {
                FlipBit(m / t.packed, at, 2);
                fs::create_directories(fs::path(root) / "C" / "mavo");
                media::Write(fs::path(root) / "C" / "mavo" / t.name, std::string("the earlier ") + t.name);
            },
            DamagedFile);
        EXPECT_FALSE(o.success) << o.events;
        EXPECT_NE(o.events.find("exit 1603\n"), std::string::npos) << o.events;
        EXPECT_EQ(media::Read(fs::path(root) / "C" / "mavo" / t.name), std::string("the earlier ") + t.name);
        for (const auto& e : fs::directory_iterator(fs::path(root) / "C" / "mavo"))
            EXPECT_NE(e.path().filename().string()[0], '~') << e.path();
    }
  }
}

// Bytes after the end of a stream are never read: the file installs whole.
// (After a stored file's bytes they are damage: "a byte more" above.)
TEST_F(DamagedMedia, BytesAfterTheStreamChangeNothing) {
    Outcome o = Install([](const fs::path& m) { media::Write(m / "data.daZ", media::Read(m / "data.daZ") + "more"); });
    EXPECT_TRUE(o.success) << o.events;
    EXPECT_TRUE(NothingWrongInstalled());
    EXPECT_EQ(InstalledCount(), payload.size());
}

// A damaged checksum list: its box, then the incomplete end for every file
// of setup.inf (never "cancelled by the user"), and nothing of the payload
// installed.
TEST_F(DamagedMedia, ADamagedChecksumListInstallsNothingAndSaysSo) {
    const std::string script = DamagedFile;
    auto list = [](const fs::path& m) { return media::Read(m / "setup.crc"); };
    auto without = [](const fs::path& m, const std::string& packed) {
        ChecksumList l;
        std::string why;
        ParseChecksumList(media::Read(m / "setup.crc"), l, why);
        std::erase_if(l.entries, [&](const ChecksumEntry& e) { return e.name == packed; });
        media::Write(m / "setup.crc", FormatChecksumList(l));
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    struct Listed {
        const char* what;
        std::function<void(const fs::path&)> damage;
        int files = 4;
    };
    const Listed cases[] = {
        {"a digit of a digest", [&](const fs::path& m) { std::string s = list(m); s[s.find("\r\n") + 2] ^= 1; media::Write(m / "setup.crc", s); }},
        {"a size", [&](const fs::path& m) { std::string s = list(m); s[s.find(' ', s.find("\r\n")) + 1] ^= 2; media::Write(m / "setup.crc", s); }},
        {"its own checksum", [&](const fs::path& m) { std::string s = list(m); s[s.size() - 3] ^= 1; media::Write(m / "setup.crc", s); }},
        {"cut", [&](const fs::path& m) { std::string s = list(m); media::Write(m / "setup.crc", s.substr(0, s.size() / 2)); }},
        {"empty", [](const fs::path& m) { media::Write(m / "setup.crc", ""); }},
        {"a line gone", [&](const fs::path& m) { std::string s = list(m); std::size_t a = s.find("\r\n") + 2; s.erase(a, s.find("\r\n", a) + 2 - a); media::Write(m / "setup.crc", s); }},
        {"an entry of setup.inf left out", [&](const fs::path& m) { without(m, "main.exZ"); }},
        {"a file of it not in setup.inf", [](const fs::path& m) {
             std::string inf = media::Read(m / "setup.inf");
             std::size_t at = inf.find("mavo.icZ\r\n");
             media::Write(m / "setup.inf", inf.erase(at, 10));
         }, 3},
        {"not a list at all", [&](const fs::path& m) { fs::copy_file(m / "main.exZ", m / "setup.crc", fs::copy_options::overwrite_existing); }},
    };
    for (const Listed& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Install(c.damage, script);
        const std::string n = std::to_string(c.files);
        EXPECT_NE(o.events.find("msgbox \"in\" \"file damaged: setup.crc\" -> Ok\nmsgbox \"Installation incomplete\" "
                                "\"C\\xA7i \\xA6\\xB5t ch\\xA5" "a xong: setup.crc b\\xDE h\\xE1ng,\\x0D" + n +
                                " file ch\\xA5" "a ch\\xD0p.\\x0DInstallation incomplete: setup.crc is damaged,\\x0D" + n +
                                " files not installed.\" -> Ok\nexit 1603\n"),
                  std::string::npos)
            << o.events;
        EXPECT_EQ(o.events.find("Setup error"), std::string::npos) << o.events;
        EXPECT_FALSE(o.success);
        EXPECT_EQ(InstalledCount(), 0u);
    }
}

// A missing file is told with its boxes, as on media without the list;
// the others are installed whole, and the end is the incomplete one.
TEST_F(DamagedMedia, AMissingFileIsToldAndTheOthersInstallWhole) {
    const std::string script = UpToCopy +
        "await box file not found\nkey Enter\n"
        "await box in\nkey Enter\nawait box file not found\nkey Enter\nawait box Installation incomplete\nkey Enter\n";
    Outcome o = Install([](const fs::path& m) { fs::remove(m / "data.daZ"); }, script);
    EXPECT_NE(o.events.find("msgbox \"file not found\" \"data.daZ\" -> Ok\n" + IncompleteOne), std::string::npos) << o.events;
    EXPECT_TRUE(NothingWrongInstalled());
    EXPECT_EQ(InstalledCount(), payload.size() - 1);
}

// What is not a file where a packed file should be opens as no file does,
// at once: a FIFO is never waited on.
TEST_F(DamagedMedia, AFifoOrAFolderForAPackedFileIsAMissingFile) {
    const std::string script = UpToCopy +
        "await box file not found\nkey Enter\n"
        "await box in\nkey Enter\nawait box file not found\nkey Enter\nawait box Installation incomplete\nkey Enter\n";
    const std::function<void(const fs::path&)> cases[] = {
        [](const fs::path& m) {
            fs::remove(m / "data.daZ");
            ASSERT_EQ(::mkfifo((m / "data.daZ").c_str(), 0666), 0);
        },
        [](const fs::path& m) {
            fs::remove(m / "data.daZ");
            fs::create_directory(m / "data.daZ");
        },
        [](const fs::path& m) {
            fs::remove(m / "data.daZ");
            fs::create_symlink("/dev/zero", m / "data.daZ");
        },
    };
    for (const auto& damage : cases) {
        Outcome o = Install(damage, script);
        EXPECT_NE(o.events.find("msgbox \"file not found\" \"data.daZ\" -> Ok\n" + IncompleteOne), std::string::npos)
            << o.events;
        EXPECT_TRUE(NothingWrongInstalled());
        EXPECT_EQ(InstalledCount(), payload.size() - 1);
    }
}

// Two files gone: the box counts both.
TEST_F(DamagedMedia, TheIncompleteBoxCountsEveryFileAffected) {
    const std::string script = UpToCopy +
        "await box file not found\nkey Enter\nawait box in\nkey Enter\nawait box in\nkey Enter\n"
        "await box file not found\nkey Enter\nawait box Installation incomplete\nkey Enter\n";
    Outcome o = Install(
        [](const fs::path& m) {
            fs::remove(m / "main.exZ");
            FlipBit(m / "data.daZ", 300, 1);
        },
        script);
    EXPECT_NE(o.events.find("2 files damaged or missing.\" -> Ok\nexit 1603\n"), std::string::npos) << o.events;
    EXPECT_EQ(InstalledCount(), payload.size() - 2);
}

// Media without the list (and without the seal, which would require it)
// install unchecked, and end as they always have: a missing file does not
// keep the success box away, a damaged one is a run-time error.
TEST_F(DamagedMedia, MediaWithoutTheListInstallUnchecked) {
    Outcome o = Install([](const fs::path& m) { ASSERT_TRUE(UnsealSetup(m)); fs::remove(m / "setup.crc"); });
    EXPECT_TRUE(o.success) << o.events;
    EXPECT_TRUE(NothingWrongInstalled());
    EXPECT_EQ(InstalledCount(), payload.size());
    const std::string missing = UpToCopy +
        "await box file not found\nkey Enter\n"
        "await box in\nkey Enter\nawait box file not found\nkey Enter\nawait box Installation successful\nkey Enter\n";
    o = Install(
        [](const fs::path& m) {
            ASSERT_TRUE(UnsealSetup(m));
            fs::remove(m / "setup.crc");
            fs::remove(m / "data.daZ");
        },
        missing);
    EXPECT_NE(o.events.find(SuccessEvent + "\nexit 0\n"), std::string::npos) << o.events;
    o = Install(
        [](const fs::path& m) {
            ASSERT_TRUE(UnsealSetup(m));
            fs::remove(m / "setup.crc");
            Cut(m / "data.daZ", 300);
        },
        UpToCopy);
    EXPECT_NE(o.events.find("exit 1603"), std::string::npos) << o.events;
    EXPECT_EQ(o.events.find("Installation incomplete"), std::string::npos) << o.events;
}

}  // namespace
