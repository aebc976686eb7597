// The uninstaller's run: the record read, the question, the removal with
// its progress bar, the end box; then the entry, the record, the files it
// drew with and its own program go.
#include "installer/uninstall/uninstaller.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/img_picture.h"
#include "gui/buttons.h"
#include "gui/desktop_shell.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/message_box.h"
#include "gui/pointer.h"
#include "codec/vn_codepage.h"
#include "installer/command_line.h"
#include "installer/install_log.h"
#include "installer/install_scope.h"
#include "installer/run_log.h"
#include "installer/settings.h"
#include "platform/named_lock.h"
#include "platform/process_rights.h"
#include "installer/product.h"
#include "installer/uninstall_entry.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/folder_list.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/program_file.h"
#include "platform/rounding.h"
#include "platform/run_observer.h"
#include "platform/staged_file.h"

#include <cctype>

namespace {

const char* const Title = "Uninstall";

// Bytes of the font's code page, the product's name between them.
// Bạn muốn gỡ bỏ NAME khỏi máy không ? / Remove NAME from this computer?
std::string QuestionText() {
    const std::string& name = Product.welcomeName;
    return "B\xABn mu\xE8n g\xEC b\xE1 " + name + " kh\xE1i m\xAAy kh\xA3ng ?\rRemove " + name +
           " from this computer?";
}

// Đang gỡ bỏ NAME / Removing NAME...
std::string RemovingLine(bool english) {
    return english ? "Removing " + Product.welcomeName + "..." : "\xB7\x61ng g\xEC b\xE1 " + Product.welcomeName;
}

std::string EndText(const RemovalResult& r, int notRemoved) {
    const std::string& name = Product.welcomeName;
    if (r.cancelled) {
        // Đã dừng gỡ bỏ: N mục còn lại. / Removal cancelled: N items stay.
        std::string n = std::to_string(notRemoved);
        return Utf8ToFontShown("\xC4\x90\xC3\xA3 d\xE1\xBB\xABng g\xE1\xBB\xA1 b\xE1\xBB\x8F: " + n +
                               " m\xE1\xBB\xA5\x63 c\xC3\xB2n l\xE1\xBA\xA1i.") +
               "\rRemoval cancelled: " + n + (notRemoved == 1 ? " item stays" : " items stay") + "; run it again to finish.";
    }
    // Đã gỡ bỏ NAME. / NAME has been removed.
    std::string text = "\xB7\xA9 g\xEC b\xE1 " + name + ".";
    std::string english = name + " has been removed.";
    if (r.stayed > 0) {
        std::string n = std::to_string(r.stayed);
        // N file của bạn còn lại. / N files you changed or added stayed.
        text.append(" ").append(n).append(" file c\xF1\x61 b\xABn c\xDFn l\xABi.");
        english.append(" ").append(n).append(r.stayed == 1 ? " file" : " files").append(" you changed or added stayed.");
    }
    if (notRemoved > 0) {
        std::string n = std::to_string(notRemoved);
        // Không thể gỡ bỏ N file. / N could not be removed.
        text = "Kh\xA3ng th\xD3 g\xEC b\xE1 " + n + " file.";
        english = n + (notRemoved == 1 ? " item" : " items") + " could not be removed; try again later.";
        if (r.stayed > 0) english.append(" ").append(std::to_string(r.stayed)).append(" changed or added stayed.");
    }
    return text + "\r" + english;
}

std::string BadRecordText(const std::string& why) {
    return "Nothing was removed: the install record of " + Product.name + " cannot be used (" + why +
           ").\rKhong go bo gi ca: ban ghi cai dat khong dung duoc.";
}

struct UninstallOptions {
    bool silent = false, allUsers = false, currentUser = false, hasLog = false;
    std::string log;
};

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(const std::string& s) {
    std::string out;
    for (char c : s) out += Fold(c);
    return out;
}

bool ParseArguments(const std::string& line, UninstallOptions& o, std::string& why) {
    const std::vector<CommandArgument> args = SplitCommandLine(line);
    for (const CommandArgument& a : args)
        if (Upper(a.text) == "/S") o.silent = true;
    for (const CommandArgument& a : args) {
        const std::string u = Upper(a.text);
        if (u == "/S") continue;
        if (u == "/ALLUSERS") o.allUsers = true;
        else if (u == "/CURRENTUSER") o.currentUser = true;
        else if (u.rfind("/LOG=", 0) == 0 && !o.hasLog && a.text.size() > 5) o.hasLog = true, o.log = a.text.substr(5);
        else return why = "unknown switch or bad value " + a.text, false;
    }
    if (o.allUsers && o.currentUser) return why = "/ALLUSERS and /CURRENTUSER together", false;
    return true;
}

int Finish(int code) {
    LogLine("end: exit code " + std::to_string(code));
    return code;
}

// Whether the program runs from the machine's uninstall folder.
bool InMachineFolder() {
    InstallScope was = CurrentInstallScope();
    SetInstallScope(ScopeMachine);
    std::string folder = UninstallFolder();
    SetInstallScope(was);
    std::string own = OwnProgramPath();
    return !folder.empty() && SameNameIgnoringCase(FolderPart(own), folder + "\\");
}

constexpr std::uint16_t CancelId = 2;

// The window of the removal: a framed window with two lines, the bar and
// Cancel.
void DrawRemovingWindow() {
    HidePointer();
    SetFillColor(ColorDesktop);
    FillBox(0, 0, ScreenMaxX(), ScreenMaxY());
    DrawForm(200, 340, 600, 500, Title);
    DrawImgFile(220, 380, 48, 48, Product.welcomePicture, 0, 0);
    DrawText(280, 385, RemovingLine(false), ColorBlue);
    DrawText(280, 405, RemovingLine(true), ColorBlue);
    FillBoxColor(220, 450, 580, 470, ColorFormFace);
    DrawRectColor(218, 448, 582, 472, ColorBlue);
    ResetTextButtons();
    AddTextButton(363, 474, "Cancel", CancelId, 27);
    PresentFrame();
}

// The bar is presented when it grows by a pixel, and the window's
// messages are pumped every few items: a record of 100,000 files is
// removed at the disk's pace, not the screen's.
std::int64_t ShownWidth = -1;
int SincePoll = 0;

// False once Cancel (or Esc) is pressed: the removal stops after the item.
bool ShowRemovalProgress(int done, int total) {
    std::int64_t w = total > 0 ? RoundHalfEven(360.0 * done / total) : 360;
    if (w > 0 && w != ShownWidth) {
        FillBoxColor(220, 450, static_cast<std::int16_t>(220 + w), 470, ColorBlue);
        PresentFrame();
        ShownWidth = w;
    }
    if (++SincePoll >= 64 || done == total) {
        SincePoll = 0;
        const bool wasAtWork = PollsAtWork;
        PollsAtWork = true;
        std::int16_t id = PollEvent();
        TrackTextButtons();
        PollsAtWork = wasAtWork;
        if (static_cast<std::uint16_t>(id) == CancelId) return false;
    }
    return true;
}

void StartUnits() {
    InitRuntime();
    SetReadOnlyOpening();
    InitEventsUnit();
    ResetTextButtons();
    LoadStockPictures();
    InitEngineCore();
    InitHostWindowUnit();
    InitFontUnit();
}

// The entry and the record, once everything recorded has gone; with what
// could not be removed, the record keeps just that and the entry stays,
// so that removing can be tried again. The number of items left.
int SettleRecord(const InstallRecord& record, const RemovalResult& r) {
    std::string path = UninstallFolder() + "\\" + InstallRecordName;
    const std::string journal = UninstallFolder() + "\\" + InstallJournalName;
    if (r.failed > 0 || r.cancelled) {
        StagedFile out;
        if (BeginStaged(out, path)) {
            std::string text = FormatInstallRecord(r.left);
            WriteBlock(out.file, text.data(), text.size());
            // The journal's files are in the record now.
            if (CommitStaged(out)) TryRemoveFile(journal);
        }
        return static_cast<int>(r.left.files.size() + r.left.links.size());
    }
    // The record goes first, then the entry, and the record comes back
    // when the entry cannot go: whatever fails, both stay or both go, so
    // that the uninstaller can be run again.
    if (!TryRemoveFile(path) && FileExists(path)) return 1;
    TryRemoveFile(journal);
    if (RemoveUninstallEntry(record)) return 0;
    StagedFile out;
    if (BeginStaged(out, path)) {
        std::string text = FormatInstallRecord(record);
        WriteBlock(out.file, text.data(), text.size());
        CommitStaged(out);
    }
    return 1;
}

// The files the uninstaller drew with, then its own program and folder.
void RemoveOwnFiles(const InstallRecord& record) {
    std::string folder = UninstallFolder();
    for (const RecordedFile& f : record.own) {
        RecordedFile full = f;
        full.path = folder + "\\" + f.path;
        std::int64_t size = 0;
        std::uint32_t crc = 0;
        if (MeasureFile(full.path, size, crc) && size == f.size && crc == f.crc) TryRemoveFile(full.path);
    }
    RemoveOwnProgramAfterExit(folder + "\\Uninstall.exe");
    TryRemoveEmptyFolder(folder);
}

}  // namespace

std::vector<std::string> UninstallPageNames() { return {"UninstallPage"}; }

int RunUninstall(const std::string& arguments) {
    RunTimeErrorExitCode = UninstallIncomplete;
    RunTimeErrorReport = LogRunTimeError;
    FatalErrorExitCode = UninstallIncomplete;
    UninstallOptions options;
    std::string bad;
    const bool good = ParseArguments(arguments, options, bad);
    const bool silent = options.silent;
    if (options.hasLog) OpenRunLog(options.log);
    LogLine(std::string(MAVO_FILE_DESCRIPTION " uninstall, for ") + Product.name + " " + Product.version + " (key " +
            Product.id + ")");
    LogLine("command line: " + arguments);
    if (!good) {
        LogLine("bad command line: " + bad);
        if (!silent) ErrorNotice(Title, "Uninstall: " + bad + ".\rUninstall [/S] [/LOG=FILE]");
        return Finish(ExitBadCommandLine);
    }
    const bool machine = options.allUsers || (!options.currentUser && InMachineFolder());
    if (machine && !RunsAsAdministrator()) {
        LogLine("scope: per-machine, without administrator rights");
        if (silent) return Finish(ExitNeedsAdministrator);
        int code = 0;
        switch (RunElevatedAndWait(arguments, code)) {
        case ElevationRan: return Finish(code);
        case ElevationDeclined: return Finish(UninstallCancelled);
        case ElevationFailed: break;
        }
        ErrorNotice(Title, "Removing " + Utf8ToPlainAscii(Product.name) + " for all users needs administrator rights.");
        return Finish(UninstallIncomplete);
    }
    SetInstallScope(machine ? ScopeMachine : ScopeUser);
    LogLine(std::string("scope: ") + ScopeName());
    if (!TakeNamedLock(RunLockName(), machine)) {
        LogLine("another Setup or Uninstall of " + Product.id + " is running");
        if (!silent) ErrorNotice(Title, "Another setup or removal of " + Utf8ToPlainAscii(Product.name) + " is running.");
        return Finish(ExitAnotherRunning);
    }
    // The uninstall folder's names are the shell's, in UTF-8.
    FileNamesUtf8 = true;
    std::string folder = UninstallFolder();
    InstallRecord record;
    std::string why = "no local application data folder";
    // An administrator's uninstaller takes no record a user could have
    // written: it would remove what the user chose.
    if (machine && !folder.empty()) {
        std::string problem = MachineRecordProblem();
        if (!problem.empty()) {
            why = "damaged: " + problem;
            folder.clear();
        }
    }
    if (folder.empty() || !ReadInstallRecordFile(folder + "\\" + InstallRecordName, record, why)) {
        LogLine("the record cannot be used: " + why);
        if (!silent) ErrorNotice(Title, BadRecordText(why));
        return Finish(UninstallIncomplete);
    }
    if (silent) {
        RemovalResult r = RemoveInstalled(record, nullptr);
        int left = SettleRecord(record, r);
        LogLine("removed " + std::to_string(r.removed) + ", kept " + std::to_string(r.stayed) + ", left " +
                std::to_string(left));
        if (left == 0) RemoveOwnFiles(record);
        return Finish(left == 0 ? UninstallDone : UninstallIncomplete);
    }
    // It draws with the files beside it.
    EnterFolder(folder);
    StartUnits();
    InitDesktop();
    NotePageStarted("UninstallPage");
    if (MessageBox(165, 160, QuestionText(), Title, BoxYesNo) != AnswerYes) {
        ShutdownDesktop();
        return Finish(UninstallCancelled);
    }
    DrawRemovingWindow();
    ShownWidth = -1;
    SincePoll = 0;
    RemovalResult r = RemoveInstalled(record, ShowRemovalProgress);
    ResetTextButtons();
    ClearZones();
    int left = SettleRecord(record, r);
    MessageBox(165, 160, EndText(r, left), Title, BoxOk);
    ShutdownDesktop();
    LogLine(std::string(r.cancelled ? "cancelled: " : "") + "removed " + std::to_string(r.removed) + ", kept " +
            std::to_string(r.stayed) + ", left " + std::to_string(left));
    if (left == 0) RemoveOwnFiles(record);
    if (r.cancelled && left > 0) return Finish(UninstallCancelled);
    return Finish(left == 0 ? UninstallDone : UninstallIncomplete);
}
