// Install media and a drive C for whole runs, and the answers of a run
// that accepts every default.
#pragma once

#include "tests/support/install_media.h"
#include "tests/support/setup_run.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Where the pages' buttons are (a point well inside each).
constexpr int WelcomeNextX = 437, WelcomeNextY = 292, WelcomeCancelX = 337, WelcomeCancelY = 292;
constexpr int DetailsNextX = 437, DetailsNextY = 272, DetailsCancelX = 337, DetailsCancelY = 272;
constexpr int CopyCancelX = 567, CopyCancelY = 532;

// Where the product's links land for the profile C:\Users\An.
inline const std::string DesktopLink = "Users/An/desktop/MAVO.lnk";
// SetUp creates this link's parent folder from the same constant, so the two cannot drift apart.
inline const std::string StartMenuLink = "Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MAVO.lnk";

// These are raw single bytes in the installer's own encoding, not UTF-8, with CRLF line ends,
// because tests compare the file byte for byte.
inline const std::string UserInfoDefault = "[User]\r\nNguy\xD4n V\xA0n An\r\nH\xA7 N\xE9i\r\n[end]\r\n";
// Events print a byte above ASCII as an escape, so \\xA7 here is the four characters \xA7, unlike
// the real byte in UserInfoDefault.
inline const std::string SuccessEvent =
    "msgbox \"Installation successful\" \"C\\xA7i \\xA6\\xB5t th\\xA7nh c\\xA3ng.\\x0DNow enjoy...\" -> Ok";
inline const std::string CancelledEvent =
    "msgbox \"Setup error\" \"Tr\\xD7nh c\\xA7i \\xA6\\xB5t b\\xDE h\\xF1y b\\xE1 b\\xEBi ng\\xA5\\xEAi d\\xEFng\" -> Ok";
inline const std::string ShortcutYesEvent =
    "msgbox \" Create a shortcut\" \"B\\xABn mu\\xE8n t\\xABo Shortcut trong Windows kh\\xA3ng ?\" -> Yes";

// A test writes its payload and list first, then either calls Run with options or starts mavo-sim
// on mediaDir and driveC, which does not use options.
class WholeRun : public ::testing::Test {
protected:
    // Sets only four fields of options. A fixture that calls this again within one test must clear
    // the others first, as RunState does, or box scripts and page actions carry over.
    void SetUp() override {
        // Suite and test name together keep tests of the same name in different suites out of each
        // other's folder.
        root = FreshFolder(std::string("run-") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        mediaDir = fs::path(root) / "media";
        driveC = fs::path(root) / "C";
        fs::create_directories(mediaDir);
        fs::create_directories(driveC / "Users" / "An" / "desktop");
        fs::create_directories(driveC / fs::path(StartMenuLink).parent_path());
        media::WriteInstallerFiles(mediaDir);
        options.media = mediaDir;
        options.driveC = driveC;
        options.env = {{"USERPROFILE", "C:\\Users\\An"}};
        // CopyFilesPage has no entry because a default run needs no input there. Tests replace or
        // erase single entries to change one page's answer.
        options.pageScripts = {
            {"GraphicsCheckPage", setuprun::Press("Enter")},
            {"WelcomePage", setuprun::Press("Enter")},
            {"LicencePage", setuprun::Press("Enter")},
            {"UserDetailsPage", setuprun::ClickAt(DetailsNextX, DetailsNextY)},
        };
    }

    // A payload file: packed into the media folder under packedName,
    // installed as storedName.
    void Payload(const std::string& packedName, const std::string& storedName, const std::string& bytes) {
        media::Write(mediaDir / packedName, media::Packed(storedName, bytes));
    }
    // Entries are the packed names, such as main.exZ for main.exe. Payload does not add to the
    // list, so each test names its files here as well.
    void List(const std::vector<std::string>& entries, bool withEnd = true) {
        media::Write(mediaDir / "setup.inf", media::InstallList(entries, withEnd));
    }
    // The usual payload: two files.
    void StandardPayload() {
        // The contents stay in members so that a test can compare the installed files with them.
        mainExe = media::SampleText(20000, 3);
        dataDat = media::SampleText(5000, 4);
        Payload("main.exZ", "main.exe", mainExe);
        Payload("data.daZ", "data.dat", dataDat);
        List({"main.exZ", "data.daZ"});
    }

    // Copies the boxes right after the run; the next call replaces them.
    setuprun::Result Run() {
        setuprun::Result r = setuprun::Run(options);
        windowsBoxes = sim::Boxes();
        return r;
    }

    // Keep rel free of a leading slash: joining an absolute path would discard driveC and point
    // outside the test's folder.
    fs::path C(const std::string& rel) const { return driveC / rel; }
    std::string ReadC(const std::string& rel) const { return media::Read(C(rel)); }

    std::string root;
    fs::path mediaDir;
    fs::path driveC;
    setuprun::Options options;
    std::string mainExe, dataDat;
    std::vector<sim::BoxRecord> windowsBoxes;
};

// Keeps order and repeats: "page WelcomePage" gives "WelcomePage", while "msgbox ..." is skipped
// because the prefix must stand at position 0.
inline std::vector<std::string> Pages(const setuprun::Result& r) {
    std::vector<std::string> out;
    for (const std::string& e : r.events)
        if (e.rfind("page ", 0) == 0) out.push_back(e.substr(5));
    return out;
}

inline const std::vector<std::string> AllPages = {"GraphicsCheckPage", "WelcomePage", "LicencePage",
                                                  "UserDetailsPage", "CopyFilesPage"};
