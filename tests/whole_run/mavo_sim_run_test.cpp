// The same whole installation through mavo-sim, as its users run it: a
// script with awaits, the events on standard output, the exit code.
#include "tests/support/tool_run.h"
#include "tests/whole_run/run_fixture.h"

#include "tests/support/lnk_info.h"

#include <cstdio>
#include <sys/wait.h>

namespace {

// Runs mavo-sim as a separate process on the media and drive C that the fixture lays out. The
// script goes in as a file, the printed events are compared as one whole string, and the installed
// files and links are then read from the drive folder.
const std::string Sim = MAVO_SIM_EXE;

// Runs mavo-sim with these arguments; its standard output and exit code.
std::string RunSim(const std::string& args, int& code) {
    // A shell parses args, so the caller must quote its own paths.
    std::string command = "'" + Sim + "' " + args + " 2>/dev/null";
    ToolRun r = RunCommand(command);
    code = r.code;
    return r.output;
}

TEST_F(WholeRun, MavoSimInstallsWithTheDefaults) {
    StandardPayload();
    const std::string script =
        "await page GraphicsCheckPage\nkey Enter\n"
        "await page WelcomePage\nkey Enter\n"
        "await page LicencePage\nkey Enter\n"
        "await page UserDetailsPage\nkey Enter\nwait 100\nkey Enter\nwait 100\nkey Enter\n"
        "await box  Create a shortcut\nkey Enter\n"
        "await box Installation successful\nkey Enter\n";
    media::Write(fs::path(root) / "install.script", script);
    int code = -1;
    std::string out = RunSim("--cwd '" + mediaDir.string() + "' --drive 'C=" + driveC.string() + "' --shots '" + root +
                                 "/shots' --env USERPROFILE=C:\\\\Users\\\\An --script '" + root + "/install.script'",
                             code);
    EXPECT_EQ(code, 0);
    const std::string expected =
        "box \"Setup\" \"Setup will diagnose your graphic card....\\x0DSetup se kiem tra Card man hinh cua ban"
        "\\x0DNhap chuot vao Ok hoac nhan phim Enter\" -> Ok\n"
        "page GraphicsCheckPage\npage WelcomePage\npage LicencePage\npage UserDetailsPage\n" +
        ShortcutYesEvent + "\npage CopyFilesPage\n" + SuccessEvent + "\nexit 0\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(ReadC("mavo/userinfo.inp"), UserInfoDefault);
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    EXPECT_EQ(ReadC("mavo/data.dat"), dataDat);
    for (const std::string& link : {DesktopLink, StartMenuLink})
        EXPECT_EQ(lnk::Check(C(link).string(), "C:\\mavo", "mavo.exe", "mavo.ico", "MAVO"), "") << link;
}

}  // namespace
