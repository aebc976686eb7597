#include "installer/setup_driver.h"

#include "formats/windows_name.h"

#include "codec/vn_codepage.h"
#include "gui/desktop_shell.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/named_lock.h"
#include "platform/process_rights.h"
#include "platform/program_file.h"
#include "platform/run_observer.h"
#include "installer/command_line.h"
#include "installer/exit_codes.h"
#include "installer/file_names.h"
#include "installer/install_list.h"
#include "installer/install_record.h"
#include "installer/install_scope.h"
#include "installer/installer_state.h"
#include "installer/pages/pages.h"
#include "installer/product.h"
#include "installer/run_log.h"
#include "installer/settings.h"
#include "installer/silent_install.h"
#include "installer/startup.h"
#include "installer/toolkit_hooks.h"
#include "installer/upgrade.h"

namespace {

const char* const StartNotice =
    "Setup will diagnose your graphic card....\r"
    "Setup se kiem tra Card man hinh cua ban\r"
    "Nhap chuot vao Ok hoac nhan phim Enter";

struct PageEntry {
    const char* name;  // the page's function name, for runners watching the run
    void (*run)();
};

// The pages, in the order of the run.
const PageEntry Pages[] = {
    {"GraphicsCheckPage", GraphicsCheckPage},
    {"WelcomePage", WelcomePage},
    {"LicencePage", LicencePage},
    {"UserDetailsPage", UserDetailsPage},
    {"CopyFilesPage", CopyFilesPage},
};

bool Ended = false;
int EndCode = 0;
int LastPageCode = 0;

#define MAVO_TEXT(x) #x
#define MAVO_VERSION_TEXT(a, b, c, d) MAVO_TEXT(a) "." MAVO_TEXT(b) "." MAVO_TEXT(c) "." MAVO_TEXT(d)

int Finish(int code) {
    LogLine("end: exit code " + std::to_string(code));
    return code;
}

// What a value the run cannot take ends it with: a bad command line,
// unless the value was the run's own default.
int TakeValuesFailure = ExitBadCommandLine;

int BadCommandLine(const std::string& why) {
    LogLine("bad command line: " + why);
    if (!SilentRun) ErrorNotice("Setup", "Setup: " + why + ".\r\rSetup /? lists the switches.");
    return Finish(ExitBadCommandLine);
}

void SilentNotice(const std::string& title, const std::string& text) {
    LogLine("box (silent, not shown) \"" + title + "\" \"" + text + "\"");
}

// A name of the media's kind for a folder given in UTF-8: UTF-8 on UTF-8
// media; on older media the system's code page, or, where the media's own
// names are plain ASCII (the same bytes either way), the run takes UTF-8
// names.
bool FolderOfMedia(const std::string& utf8, std::string& out, std::string& why) {
    if (FileNamesUtf8) return out = utf8, true;
    if (FileNameInCodePage(utf8, out)) return true;
    if (!InstallListIsAscii()) {
        why = "/D=: the folder has letters the media's names cannot hold";
        return false;
    }
    FileNamesUtf8 = true;
    out = utf8;
    return true;
}

// The first part of a full path below its drive that Windows would not
// take as a folder's name, "" when there is none (empty parts, "\\"
// twice, are passed over as Windows does).
std::string FolderPartProblem(const std::string& folder) {
    std::string part;
    for (std::size_t k = 3; k <= folder.size(); ++k) {
        if (k < folder.size() && folder[k] != '\\' && folder[k] != '/') {
            part += folder[k];
            continue;
        }
        if (!part.empty() && !WindowsPartVerdict(part).ok()) return part;
        part.clear();
    }
    return "";
}

// The command line's values as the run uses them; false with why for a
// value the installer cannot take.
bool TakeValues(const SetupOptions& o, std::string& why) {
    OfferDesktopShortcut = !o.noShortcut;
    auto font = [&](const char* key, const std::string& utf8, bool& has, std::string& out) {
        std::string bad;
        if (!Utf8ToFontBytes(utf8, out, bad))
            return why = std::string(key) + ": the font has no letter \"" + bad + "\" (" + CodePointsOf(bad) + ")", false;
        if (out.size() > 255) return why = std::string(key) + ": more than 255 letters", false;
        has = true;
        return true;
    };
    if (o.hasName && !font("/NAME=", o.name, Offered.hasName, Offered.name)) return false;
    if (o.hasPlace && !font("/PLACE=", o.place, Offered.hasPlace, Offered.place)) return false;
    // An upgrade goes where the earlier version is.
    const bool earlier = !o.hasFolder && Earlier().found && !Earlier().folder.empty();
    std::string folder = o.hasFolder ? o.folder : earlier ? Earlier().folder : DefaultDestination();
    if (folder.empty()) return why = "the system names no Program Files folder", false;
    if (!IsFullFolderPath(folder)) return why = "/D=: not a full path (a drive letter, \":\" and \"\\\"): " + folder, false;
    // Windows would refuse such a folder, or make another (a second ":" is
    // a stream, a trailing dot goes): most often a switch after /D=, which
    // takes the rest of the line.
    if (o.hasFolder) {
        const std::string part = FolderPartProblem(folder);
        if (!part.empty())
            return why = "/D=: \"" + part + "\" is not a name Windows takes for a folder (/D= goes last: it takes the rest of the line)", false;
    }
    std::string media;
    if (!FolderOfMedia(folder, media, why)) return false;
    // Silently, a folder no product may take ends the run: a bad value
    // when the line named it.
    if (SilentRun) {
        std::string problem = UnusableFolderProblem(media);
        if (!problem.empty()) {
            why = "the folder cannot be used: " + folder + " (" + problem + ")";
            if (!o.hasFolder) TakeValuesFailure = ExitFailed;
            return false;
        }
    }
    // The page shows the folder in the font's letters and gives back what
    // it shows: a letter the font lacks would name another folder.
    std::string shown = media, bad;
    if (FileNamesUtf8 && !Utf8ToFontBytes(media, shown, bad)) {
        if (!SilentRun) return why = "/D=: the font has no letter \"" + bad + "\" (" + CodePointsOf(bad) + ") to show", false;
        shown.clear();
    }
    if (o.hasFolder || earlier || MachineScope()) {
        Offered.hasFolder = true;
        Offered.folder = shown;
    }
    DestDir = media;
    UserNameText = Offered.hasName ? Offered.name : Product.defaultName;
    UserPlaceText = Offered.hasPlace ? Offered.place : Product.defaultPlace;
    return true;
}

std::string DowngradeQuestion() {
    const std::string name = Utf8ToPlainAscii(Product.name);
    return "A newer version of " + name + " (" + Earlier().version + ") is installed.\r"
           "Install " + FourPartVersion(Product.version) + " over it?\r\r"
           "Phien ban moi hon cua " + name + " da duoc cai dat.\r"
           "Ban co muon cai phien ban cu hon khong?";
}

}  // namespace

void EndRun(int code) {
    Ended = true;
    EndCode = code;
}

bool RunEnded() { return Ended; }

void SetRunExitCode(int code) { LastPageCode = code; }

std::vector<std::string> SetupPageNames() {
    std::vector<std::string> names;
    for (const PageEntry& page : Pages) names.emplace_back(page.name);
    return names;
}

int RunSetup() {
    RunTimeErrorExitCode = ExitFailed;
    RunTimeErrorReport = LogRunTimeError;
    FatalErrorExitCode = ExitFailed;
    const std::string line = ProgramArguments();
    SetupOptions options;
    std::string why;
    bool good = ParseSetupCommandLine(line, options, why);
    SilentRun = options.silent;
    if (SilentRun) NoticeInstead = SilentNotice;
    if (options.hasLog && !OpenRunLog(options.log)) {
        good = false;
        why = "/LOG=: the log cannot be written: " + options.log + " (" + FileErrorText() + ")";
    }
    LogLine(std::string(MAVO_FILE_DESCRIPTION " ") +
            MAVO_VERSION_TEXT(MAVO_VERSION_MAJOR, MAVO_VERSION_MINOR, MAVO_VERSION_PATCH, MAVO_VERSION_BUILD));
    LogLine("command line: " + line);
    if (!good) return BadCommandLine(why);
    if (options.help) {
        if (!SilentRun) InformationNotice("Setup", CommandLineHelp());
        return Finish(ExitDone);
    }

    InitializeUnits();
    // A product whose key names no folder would leave no record and no
    // uninstaller: it could never be removed.
    if (!IsPlainName(Product.id))
        FatalError("Setup", "file damaged: Setup.exe\rIts product's key cannot name a folder: " + Utf8ToPlainAscii(Product.id) +
                                ".\rNothing was installed.");
    LogLine("product: " + Product.name + " " + Product.version + " (key " + Product.id + ")");
    const bool machine = options.allUsers || (!options.currentUser && RunsAsLocalSystem());
    if (machine && !RunsAsAdministrator()) {
        LogLine("scope: per-machine, without administrator rights");
        if (SilentRun) return Finish(ExitNeedsAdministrator);
        int code = 0;
        switch (RunElevatedAndWait(line, code)) {
        case ElevationRan: LogLine("elevated run ended with " + std::to_string(code)); return Finish(code);
        case ElevationDeclined: LogLine("elevation declined"); return Finish(ExitCancelled);
        case ElevationFailed: break;
        }
        ErrorNotice("Setup", "Setup needs administrator rights to install for all users.\r"
                             "Can cai dat voi quyen quan tri de cai cho moi nguoi dung.");
        return Finish(ExitFailed);
    }
    SetInstallScope(machine ? ScopeMachine : ScopeUser);
    if (!TakeNamedLock(RunLockName(), machine)) {
        LogLine("another Setup or Uninstall of " + Product.id + " is running");
        if (!SilentRun)
            ErrorNotice("Setup", "Another setup or removal of " + Utf8ToPlainAscii(Product.name) +
                                     " is running.\rMot chuong trinh cai dat khac dang chay.");
        return Finish(ExitAnotherRunning);
    }
    ConnectPackedFiles();
    ReadFileNamesKind();
    FindEarlierInstall();
    // One key, one product: another publisher's product of this key (or of
    // the key in another case) is never taken over.
    if (!Earlier().foreign.empty()) {
        LogLine("refused: " + Earlier().foreign + ", not " + Product.publisher + "'s " + Product.name);
        if (!SilentRun)
            ErrorNotice("Setup", "Another product with the key " + Product.id + " is installed (" +
                                     Utf8ToPlainAscii(Earlier().foreign) + ").\rSetup installs nothing over it.\r"
                                     "Mot san pham khac cung khoa da duoc cai dat.");
        return Finish(ExitFailed);
    }
    if (IsDowngrade()) {
        LogLine("downgrade: " + Earlier().version + " is installed, this is " + FourPartVersion(Product.version));
        if (SilentRun && !options.allowDowngrade) return Finish(ExitDowngrade);
        if (!SilentRun && !QuestionNotice("Setup", DowngradeQuestion())) return Finish(ExitCancelled);
    }
    if (!TakeValues(options, why)) {
        if (TakeValuesFailure != ExitBadCommandLine) {
            LogLine(why);
            return Finish(TakeValuesFailure);
        }
        return BadCommandLine(why);
    }
    LogLine(std::string("scope: ") + ScopeName() + "; folder: " + FileNameUtf8(DestDir));
    if (SilentRun) return Finish(RunSilentInstall());

    InformationNotice("Setup", StartNotice);
    SetReadOnlyOpening();

    InitDesktop();
    for (const PageEntry& page : Pages) {
        NotePageStarted(page.name);
        page.run();
        if (Ended) return Finish(EndCode);
    }
    ShutdownDesktop();
    return Finish(LastPageCode);
}

void ResetSetupDriver() {
    Ended = false;
    EndCode = 0;
    LastPageCode = 0;
    TakeValuesFailure = ExitBadCommandLine;
}
