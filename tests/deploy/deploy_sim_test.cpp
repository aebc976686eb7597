// Installs and removals as deployment tools run them, through mavo-sim:
// silent per user and per machine, the exit-code table row by row, a
// second run while one holds the product's lock, files in use, the log.
#include "codec/checksum_list.h"
#include "platform/named_lock.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/install_media.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string SimExe = MAVO_SIM_EXE;

// The font's bytes of "Nguyễn Văn An" and "Huế" (docs/vn-codepage.md).
const std::string NameBytes = "Nguy\xD4n V\xA0n An";
const std::string PlaceBytes = "Hu\xD5";

const char* const ByKeys =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\nawait box Installation successful\nkey Enter\n";

class Deploy : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mavo-deploy-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        media = root / "media";
        driveC = root / "C";
        for (const char* dir : {"Users/An/Desktop", "Users/An/AppData/Local",
                                "Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs", "Users/Public/Desktop",
                                "ProgramData/Microsoft/Windows/Start Menu/Programs", "Program Files (x86)"})
            fs::create_directories(driveC / dir);
        fs::create_directories(media);
        media::WriteInstallerFiles(media);
        MakeMedia(media::SampleText(20000, 3));
    }
    void TearDown() override { fs::remove_all(root); }

    void MakeMedia(const std::string& main) {
        mainExe = main;
        lesson = media::SampleText(5000, 4);
        media::Write(media / "main.exZ", media::Packed("main.exe", mainExe));
        media::Write(media / "lesson.daZ", media::Packed("lesson.dat", lesson));
        media::Write(media / "setup.inf", media::InstallList({"main.exZ", "lesson.daZ"}));
    }

    // mavo-sim on the media: its events (standard output) and the whole
    // exit code of its "exit" line; standard error in err.
    struct Run {
        std::string events, err;
        int code = -1;
    };
    Run Sim(const std::string& args, const std::string& script = "", const std::string& extra = "") {
        media::Write(root / "run.script", script);
        const std::string errFile = (root / "err.txt").string();
        ToolRun t = RunCommand("'" + SimExe + "' --drive 'C=" + driveC.string() + "' --shots '" + root.string() +
                               "/shots' --env 'USERPROFILE=C:\\Users\\An' --cwd '" + media.string() + "' --script '" +
                               root.string() + "/run.script' " + extra + " --args '" + args + "' 2>'" + errFile + "'");
        Run r;
        r.events = t.output;
        r.err = media::Read(errFile);
        std::size_t at = r.events.rfind("exit ");
        if (at != std::string::npos) r.code = std::stoi(r.events.substr(at + 5));
        EXPECT_EQ(t.code, r.code & 0xFF) << "the status is the code's low byte";
        return r;
    }
    Run Uninstall(const std::string& args, const std::string& extra = "") {
        return Sim(args, "", "--uninstall " + extra);
    }

    std::vector<std::string> Files() const { return media::DriveFiles(driveC); }
    std::string Hive(const char* name) const {
        fs::path p = driveC / "registry" / name;
        return fs::exists(p) ? media::Read(p) : "";
    }
    std::string Log() const { return media::Read(driveC / "deploy.log"); }

    fs::path root, media, driveC;
    std::string mainExe, lesson;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Deploy, SilentlyPerUserNoWindowEveryValueTakenAndLogged) {
    Run r = Sim("/S /NAME=\"Nguyễn Văn An\" \"/PLACE=Huế\" /LOG=C:\\deploy.log /D=C:\\Trường học\\Toán lớp 1", "", "");
    // Nothing shown: no box, no page, no frame.
    EXPECT_EQ(r.events, "exit 0\n") << r.err;
    EXPECT_TRUE(Has(r.err, "mavo-sim: 0 frames presented")) << r.err;
    const std::string dest = "Trường học/Toán lớp 1/";
    EXPECT_EQ(media::Read(driveC / (dest + "main.exe")), mainExe);
    EXPECT_EQ(media::Read(driveC / (dest + "lesson.dat")), lesson);
    EXPECT_EQ(media::Read(driveC / (dest + "userinfo.inp")), "[User]\r\n" + NameBytes + "\r\n" + PlaceBytes + "\r\n[end]\r\n");
    EXPECT_TRUE(fs::exists(driveC / "Users/An/Desktop/MAVO.lnk"));
    EXPECT_TRUE(fs::exists(driveC / "Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MAVO.lnk"));
    EXPECT_TRUE(Has(Hive("HKCU.reg"), "\"InstallLocation\"=\"C:\\\\Trường học\\\\Toán lớp 1\"\n")) << Hive("HKCU.reg");
    EXPECT_EQ(Hive("HKLM.reg"), "");

    const std::string log = Log();
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", Crc32Update(0, mainExe.data(), mainExe.size()));
    const std::string lines[] = {
        "MAVO Setup 1.0.0.0\r\n",
        "command line: /S /NAME=\"Nguyễn Văn An\" \"/PLACE=Huế\" /LOG=C:\\deploy.log /D=C:\\Trường học\\Toán lớp 1\r\n",
        "product: MAVO 1.0.0.0 (key MAVO)\r\n",
        "scope: per-user; folder: C:\\Trường học\\Toán lớp 1\r\n",
        "entry: HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MAVO\r\n",
        "record: C:\\Users\\An\\AppData\\Local\\MAVO\\install.rec\r\n",
        "link: C:\\Users\\An\\Desktop\\MAVO.lnk ",
        "file: C:\\Trường học\\Toán lớp 1\\main.exe 20000 bytes, CRC-32 " + std::string(crc) + "\r\n",
        "box (silent, not shown) \" Create a shortcut\" \"Bạn muốn tạo Shortcut trong Windows không ?\" -> Yes\r\n",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::size_t found = log.find(line);
        EXPECT_NE(found, std::string::npos) << line << "in\n" << log;
        if (found != std::string::npos && line.rfind("box", 0) != 0) {
            EXPECT_GE(found, at) << "out of order: " << line;
            at = found;
        }
    }
    const std::string end = "end: exit code 0\r\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end) << log;
}

TEST_F(Deploy, PerMachineGoesToProgramFilesHklmAndTheCommonFoldersAndComesOffAgain) {
    for (const char* how : {"admin /ALLUSERS", "system"}) {
        SCOPED_TRACE(how);
        const bool system = std::string(how) == "system";
        Run r = Sim(system ? "/S /LOG=C:\\deploy.log" : "/S /ALLUSERS /LOG=C:\\deploy.log", "",
                    system ? "--as system" : "--as admin");
        ASSERT_EQ(r.events, "exit 0\n") << r.err;
        EXPECT_EQ(media::Read(driveC / "Program Files (x86)/mavo/main.exe"), mainExe);
        EXPECT_TRUE(fs::exists(driveC / "Users/Public/Desktop/MAVO.lnk"));
        EXPECT_TRUE(fs::exists(driveC / "ProgramData/Microsoft/Windows/Start Menu/Programs/MAVO.lnk"));
        EXPECT_TRUE(fs::exists(driveC / "ProgramData/MAVO/install.rec"));
        EXPECT_TRUE(fs::exists(driveC / "ProgramData/MAVO/Uninstall.exe"));
        EXPECT_TRUE(Has(Hive("HKLM.reg"), "\"QuietUninstallString\"=\"\\\"C:\\\\ProgramData\\\\MAVO\\\\Uninstall.exe\\\" /S\"\n"))
            << Hive("HKLM.reg");
        // Nothing of the user's.
        EXPECT_EQ(Hive("HKCU.reg"), "");
        for (const std::string& f : Files()) EXPECT_NE(f.rfind("Users/An/", 0), 0u) << f;
        EXPECT_TRUE(Has(Log(), "scope: per-machine; folder: C:\\Program Files (x86)\\mavo\r\n")) << Log();

        EXPECT_TRUE(Has(Log(), "rights: the record's folder is the administrators'\r\n")) << Log();
        // An administrator's uninstaller takes no record a user could have written.
        for (const char* planted : {"C:\\ProgramData\\MAVO\\install.rec", "C:\\ProgramData\\MAVO"}) {
            Run refused = Uninstall("/S /LOG=C:\\u.log", std::string("--as admin --writable-by-users '") + planted + "'");
            EXPECT_EQ(refused.code, 1603) << planted;
            EXPECT_TRUE(Has(media::Read(driveC / "u.log"), "the record cannot be used: damaged: a user could have written"))
                << media::Read(driveC / "u.log");
            EXPECT_TRUE(fs::exists(driveC / "Program Files (x86)/mavo/main.exe"));
            fs::remove(driveC / "u.log");
        }
        // The uninstaller knows its scope from its folder; without the rights it writes nothing.
        EXPECT_EQ(Uninstall("/S", "--as user").code, 740);
        EXPECT_TRUE(fs::exists(driveC / "Program Files (x86)/mavo/main.exe"));
        Run u = Uninstall("/S", system ? "--as system" : "--as admin");
        EXPECT_EQ(u.events, "exit 0\n") << u.err;
        EXPECT_EQ(Files(), std::vector<std::string>{"deploy.log"});
        EXPECT_EQ(Hive("HKLM.reg"), "MAVO registry 1\n");
        fs::remove(driveC / "deploy.log");
    }
}

TEST_F(Deploy, PerMachineWithoutTheRightsAsksToElevateOrEnds740) {
    struct Case {
        const char* args;
        const char* elevation;
        int code;
        const char* asked;  // what standard error says of the request, "" for none
    } cases[] = {
        {"/S /ALLUSERS", "declined", 740, ""},
        {"/ALLUSERS", "declined", 1602, "elevation asked: /ALLUSERS -> declined"},
        {"/ALLUSERS /D=C:\\x", "ran=3010", 3010, "elevation asked: /ALLUSERS /D=C:\\\\x -> ran=3010"},
        {"/ALLUSERS", "failed", 1603, "elevation asked: /ALLUSERS -> failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Run r = Sim(c.args, "", std::string("--as user --elevation ") + c.elevation);
        EXPECT_EQ(r.code, c.code) << r.events << r.err;
        EXPECT_EQ(Has(r.err, "elevation asked"), *c.asked != 0) << r.err;
        EXPECT_TRUE(Has(r.err, c.asked)) << r.err;
        // This run itself writes nothing: the elevated one does the install.
        EXPECT_EQ(Files(), std::vector<std::string>{});
        EXPECT_FALSE(Has(r.events, "page ")) << r.events;
    }
}

// Every row of the table that a run of its own can show.
TEST_F(Deploy, TheExitCodeTableRowByRow) {
    struct Case {
        const char* what;
        const char* args;
        std::string script;
        int code;
        const char* events;  // a part of the events, "" for none
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"Cancel on the welcome page", "", "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nclick 337 292\n",
         1602, "page WelcomePage\nexit 1602\n"},
        {"the graphics check's time-out", "", "", 1602, "Sorry ! setup can't continous"},
        {"a run-time error", "/S", "", 1603, "", [](const fs::path& m) { fs::remove(m / "keytab.inp"); }},
        {"incomplete media", "/S", "", 1603, "", [](const fs::path& m) { fs::remove(m / "lesson.daZ"); }},
        {"a bad switch", "/X", "", 87, "box \"Setup\" \"Setup: unknown switch /X."},
        {"a bad switch, silent", "/S /X", "", 87, ""},
        {"a name the font lacks", "/S /NAME=日本", "", 87, ""},
        {"a folder that is no full path", "/S /D=mavo", "", 87, ""},
        {"a log that cannot be written", "/S /LOG=C:\\no\\such\\folder\\x.log", "", 87, ""},
        {"a drive's root", "/S /D=C:\\", "", 87, ""},
        // /D= takes the rest of the line: a switch after it is no folder.
        {"a switch after the folder", "/S /D=C:\\mavo /LOG=C:\\x.log", "", 87, ""},
        {"a device as a folder", "/S /D=C:\\mavo\\con", "", 87, ""},
        {"a folder Windows cuts", "/S /D=C:\\mavo\\lessons.", "", 87, ""},
        {"the user's Documents", "/S /D=C:\\Users\\An\\Documents", "", 87, ""},
        {"the record's own folder", "/S /D=C:\\Users\\An\\AppData\\Local\\MAVO\\x", "", 87, ""},
        {"the list of switches", "/?", "", 0, "/NOSHORTCUT   no desktop shortcut"},
        {"installed by keys", "", ByKeys, 0, "msgbox \"Installation successful\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(driveC / "mavo");
        fs::remove_all(media);
        fs::create_directories(media);
        media::WriteInstallerFiles(media);
        MakeMedia(mainExe);
        if (c.spoil) c.spoil(media);
        Run r = Sim(c.args, c.script);
        EXPECT_EQ(r.code, c.code) << r.events << r.err;
        EXPECT_TRUE(Has(r.events, c.events)) << r.events;
        if (std::string(c.args).rfind("/S", 0) == 0) {
            EXPECT_EQ(r.events, "exit " + std::to_string(c.code) + "\n");
        }
        if (c.code == 87) {
            EXPECT_FALSE(fs::exists(driveC / "mavo"));
        }
    }
}

// The lock is the machine's: a second run on the same drive, in another
// process, while the first holds it.
TEST_F(Deploy, ASecondRunWhileOneHoldsTheProductsLockEnds1618) {
    for (bool machine : {false, true}) {
        SCOPED_TRACE(machine ? "per machine" : "per user");
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        pid_t child = ::fork();
        if (child == 0) {
            StandInSetDriveFolder('C', driveC.string().c_str());
            char ok = TakeNamedLock("MAVO.Setup", machine) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(done[0], &c, 1);
            ::_exit(0);
        }
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 'y');
        Run setup = Sim(machine ? "/S /ALLUSERS" : "/S", "", machine ? "--as admin" : "");
        Run removal = Uninstall(machine ? "/S /ALLUSERS" : "/S", machine ? "--as admin" : "");
        // The other scope's lock is another lock.
        Run other = Sim(machine ? "/S" : "/S /ALLUSERS", "", machine ? "" : "--as admin");
        (void)!::write(done[1], "x", 1);
        ::waitpid(child, nullptr, 0);
        for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
        EXPECT_EQ(setup.code, 1618) << setup.err;
        EXPECT_EQ(removal.code, 1618) << removal.err;
        EXPECT_EQ(other.code, 0) << other.err;
        Run again = Sim(machine ? "/S /ALLUSERS" : "/S", "", machine ? "--as admin" : "");
        EXPECT_EQ(again.code, 0) << again.err;
        fs::remove_all(driveC / "mavo");
        fs::remove_all(driveC / "Program Files (x86)" / "mavo");
    }
}

// A file the install must replace that another program holds open.
TEST_F(Deploy, AFileInUseIsWaitedForRetriedOrReplacedAtTheNextStart) {
    const std::string oldMain = mainExe;
    ASSERT_EQ(Sim("/S").code, 0);
    const std::string held = "--hold 'C:\\mavo\\main.exe'";
    MakeMedia(media::SampleText(21000, 9));
    auto temporaries = [&] {
        std::vector<std::string> t;
        for (const auto& e : fs::directory_iterator(driveC / "mavo"))
            if (e.path().filename().string().rfind("~mv", 0) == 0) t.push_back(e.path().string());
        return t;
    };

    // Silent without the rights: 10 s of waiting, then 1603; the old file whole, no temporary.
    Run user = Sim("/S /LOG=C:\\deploy.log", "", held);
    EXPECT_EQ(user.code, 1603) << user.err;
    EXPECT_EQ(media::Read(driveC / "mavo/main.exe"), oldMain);
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(Has(Log(), "in use: C:\\mavo\\main.exe; waiting up to 10 s\r\n")) << Log();
    EXPECT_TRUE(Has(Log(), "in use: C:\\mavo\\main.exe could not be replaced (no administrator rights)\r\n")) << Log();

    // Silent with them: 3010, the new file beside the old, the rename pending.
    Run admin = Sim("/S", "", held + " --as admin");
    EXPECT_EQ(admin.code, 3010) << admin.err;
    EXPECT_EQ(media::Read(driveC / "mavo/main.exe"), oldMain);
    std::vector<std::string> temp = temporaries();
    ASSERT_EQ(temp.size(), 1u);
    EXPECT_EQ(media::Read(temp[0]), mainExe);
    const std::string leaf = fs::path(temp[0]).filename().string();
    EXPECT_TRUE(Has(Hive("HKLM.reg"), "\"PendingFileRenameOperations\"=\"\\\\??\\\\C:\\\\mavo\\\\" + leaf +
                                          "\\x00!\\\\??\\\\C:\\\\mavo\\\\main.exe\\x00"))
        << Hive("HKLM.reg");
    fs::remove(temp[0]);

    // By keys: the box, Cancel cancels; Retry once the program has let go installs it.
    const std::string boxScript = std::string(ByKeys).substr(0, std::string(ByKeys).find("await box Installation"));
    Run cancelled = Sim("", boxScript + "await box File in use\nkey Esc\nawait box Setup error\nkey Enter\n", held);
    EXPECT_EQ(cancelled.code, 1602) << cancelled.events << cancelled.err;
    EXPECT_TRUE(Has(cancelled.events, "msgbox \"File in use\" \"File \\xA6" "ang \\xA6")) << cancelled.events;
    EXPECT_TRUE(Has(cancelled.events, "The file is in use by another program.\\x0DClose it, then choose Retry.\" -> Cancel\n"))
        << cancelled.events;
    EXPECT_EQ(media::Read(driveC / "mavo/main.exe"), oldMain);
    Run retried = Sim("", boxScript + "await box File in use\nrelease C:\\mavo\\main.exe\nkey Enter\n"
                                      "await box Installation successful\nkey Enter\n",
                      held);
    EXPECT_EQ(retried.code, 0) << retried.events << retried.err;
    EXPECT_TRUE(Has(retried.events, "Close it, then choose Retry.\" -> Retry\n")) << retried.events;
    EXPECT_EQ(media::Read(driveC / "mavo/main.exe"), mainExe);
    EXPECT_TRUE(temporaries().empty());
}

// The log holds what ends a run, wherever on the line the log is asked for.
TEST_F(Deploy, TheLogEndsWithWhatEndedTheRun) {
    Run bad = Sim("/S /LOG=C:\\deploy.log /BOGUS");
    EXPECT_EQ(bad.code, 87);
    EXPECT_TRUE(Has(Log(), "bad command line: unknown switch /BOGUS\r\nend: exit code 87\r\n")) << Log();
    fs::remove(driveC / "deploy.log");
    fs::remove(media / "keytab.inp");
    Run error = Sim("/S /LOG=C:\\deploy.log");
    EXPECT_EQ(error.code, 1603);
    EXPECT_TRUE(Has(Log(), "Runtime error 2: open 'keytab.inp': file not found\r\nend: exit code 1603\r\n")) << Log();
}

// An elevated install must never write where a planted link points: a
// link as the destination is refused, one below it stops the copy.
TEST_F(Deploy, TheInstallWritesThroughNoLink) {
    fs::create_directories(driveC / "elsewhere");
    fs::create_directory_symlink(driveC / "elsewhere", driveC / "mavo");
    Run r = Sim("/S /LOG=C:\\deploy.log /D=C:\\mavo");
    EXPECT_EQ(r.code, 87) << r.err;
    EXPECT_TRUE(Has(Log(), "the folder cannot be used: C:\\mavo (a link, not a folder of its own)")) << Log();
    EXPECT_TRUE(fs::is_empty(driveC / "elsewhere"));
    fs::remove(driveC / "mavo");

    media::Write(media / "sub.txZ", media::Packed("sub\\x.txt", "below a folder"));
    media::Write(media / "setup.inf", media::InstallList({"main.exZ", "sub.txZ"}));
    fs::create_directories(driveC / "mavo");
    fs::create_directory_symlink(driveC / "elsewhere", driveC / "mavo" / "sub");
    r = Sim("/S /LOG=C:\\deploy.log");
    EXPECT_EQ(r.code, 1603) << r.err;
    EXPECT_TRUE(Has(Log(), "a link stands")) << Log();
    EXPECT_TRUE(fs::is_empty(driveC / "elsewhere"));
}

TEST_F(Deploy, TheUninstallerKeepsTheContract) {
    ASSERT_EQ(Sim("/S").code, 0);
    struct Case {
        const char* args;
        int code;
    } cases[] = {{"/S /BOGUS", 87}, {"/S /ALLUSERS /CURRENTUSER", 87}, {"/S /LOG=C:\\u.log", 0}};
    for (const Case& c : cases) {
        Run r = Uninstall(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << r.err;
    }
    EXPECT_TRUE(Has(media::Read(driveC / "u.log"), "removed 5, kept 0, left 0\r\nend: exit code 0\r\n"))
        << media::Read(driveC / "u.log");
    EXPECT_EQ(Files(), std::vector<std::string>{"u.log"});
}

}  // namespace
