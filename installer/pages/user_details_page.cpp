// The user details page: name, place and destination folder; creates the
// folder, writes userinfo.inp and offers the desktop shortcut.
#include "installer/pages/pages.h"
#include "installer/installer_box.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/message_box.h"
#include "gui/text_field.h"
#include "platform/files.h"
#include "platform/short_string.h"
#include "platform/staged_file.h"
#include "installer/file_names.h"
#include "installer/install_log.h"
#include "installer/installer_state.h"
#include "installer/exit_codes.h"
#include "installer/setup_driver.h"
#include "installer/product.h"
#include "installer/shortcut.h"
#include "installer/upgrade.h"
#include "installer/run_log.h"
#include "installer/safe_paths.h"
#include "platform/folder_list.h"


std::string UserNameText;
std::string UserPlaceText;
OfferedDetails Offered;

namespace {

constexpr std::uint8_t Enter = 13, Esc = 27, Tab = 9;
constexpr std::uint8_t ScanUp = 72, ScanDown = 80;

const char* const Labels[3] = {
    "T\xA2n c\xF1\x61 b\xABn:",              // Tên của bạn:
    "N\xA4i b\xABn \xA6\x61ng \xEB:",        // Nơi bạn đang ở:
    "Th\xA5 m\xF4\x63 c\xA7i \xA6\xB5t:",    // Thư mục cài đặt:
};

const char* const ShortcutQuestion = "B\xABn mu\xE8n t\xABo Shortcut trong Windows kh\xA3ng ?";

InputField Fields[3];

void MoveFocus(int& current, int to) {
    LeaveField(Fields[current - 1]);
    current = to;
    RefreshField(Fields[current - 1]);
}

}  // namespace

// userinfo.inp goes under a temporary name first and replaces an earlier
// one only once it is complete; errors name the real file.
void WriteUserInfo(const std::string& folder) {
    const std::string name = folder + "userinfo.inp";
    StagedFile info;
    if (!BeginStaged(info, name)) {
        // What is missing when a new file cannot be made is its folder.
        int code = FileErrorCode() == IoFileNotFound ? IoPathNotFound : FileErrorCode();
        RunTimeIOError(code, "create", name);
    }
    WriteTextLine(info.file, "[User]");
    WriteTextLine(info.file, UserNameText);
    WriteTextLine(info.file, UserPlaceText);
    WriteTextLine(info.file, "[end]");
    CloseStaged(info);
    // The user's own changes to the details, if any, are kept as a copy.
    if (FileExists(name) && !KeepUsersBytes(name)) {
        DropStaged(info);
        RunTimeIOError(IoAccessDenied, "create", name);
    }
    if (!PlaceStaged(info)) RunTimeIOError(info.failCode, "create", name);
    RecordInstalledFile(name);
}

std::string UnusableFolderProblem(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 3 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
    std::string problem = ProtectedFolderProblem(FileNameUtf8(f));
    if (!problem.empty()) return problem;
    if (IsLinkOrReparsePoint(f)) return "a link, not a folder of its own";
    return "";
}

bool FolderPathExists(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return FolderExists(p + "\\.");
}

// Windows takes "/" as well as "\\" between folders, and "/" can be typed
// into the folder field where "\\" cannot: both end a folder here.
bool CreateFolderPath(const std::string& path) {
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (path[k] != '\\' && path[k] != '/') continue;
        std::string part = path.substr(0, k);
        if (FolderPathExists(part)) continue;
        if (!TryCreateFolder(part)) return false;
        NoteFolderMade(part);
    }
    if (!path.empty() && path.back() != '\\' && !FolderPathExists(path)) {
        if (!TryCreateFolder(path)) return false;
        NoteFolderMade(path);
    }
    return true;
}

bool IsFullFolderPath(const std::string& path) {
    if (path.size() < 3) return false;
    char d = path[0];
    bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
    return letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

void SaveUserDetails() {
    WriteUserInfo(DestDir);
    if (OfferDesktopShortcut) {
        std::uint8_t answer = InstallerBox(100, 140, ShortcutQuestion, " Create a shortcut", BoxYesNo);
        if (answer == AnswerYes) CreateDesktopShortcut();
    }
    CreateStartMenuShortcut();
}

void UserDetailsPage() {
    ResetTextButtons();
    DrawForm(160, 100, 640, 300, "Setup");
    DrawGifKeyed(ScreenMaxX() - 200, ScreenMaxY() - 60, Product.logo);
    const std::string* const defaults[3] = {Offered.hasName ? &Offered.name : &Product.defaultName,
                                            Offered.hasPlace ? &Offered.place : &Product.defaultPlace,
                                            Offered.hasFolder ? &Offered.folder : &Product.defaultFolder};
    for (int i = 1; i <= 3; ++i) {
        InputField& f = Fields[i - 1];
        DrawText(180, static_cast<std::int16_t>(100 + 40 * i), Labels[i - 1], ColorBlue);
        InitField(f, 320, static_cast<std::int16_t>(90 + 40 * i), 20);
        if (i < 3) f.vietnamese = true;
        DrawField(f);
        SetFieldText(f, *defaults[i - 1]);
    }
    AddTextButton(300, 260, "Cancel", 2, NoHotkey);
    AddTextButton(400, 260, " Next ", 1, NoHotkey);

    int current = 1;
    std::uint8_t result = 0;
    for (;;) {
        do {
            result = static_cast<std::uint8_t>(PollEvent());
            TrackTextButtons();
            BlinkCaret(Fields[current - 1]);
            if (PointerButtons == 1) {
                for (int i = 1; i <= 3; ++i) {
                    const InputField& f = Fields[i - 1];
                    if (PointerIn(f.x, f.y, static_cast<std::int16_t>(f.x + 306), static_cast<std::int16_t>(f.y + 40)))
                        MoveFocus(current, i);
                }
                FieldKey(Fields[current - 1], LastEvent);
            }
            std::uint8_t c = LastEvent.charCode;
            if (c != 0) {
                FieldKey(Fields[current - 1], LastEvent);
                if (c == Enter || c == Tab) {
                    if (current < 3) MoveFocus(current, current + 1);
                    else if (c == Tab) MoveFocus(current, 1);
                    else result = 1;
                }
            } else {
                FieldKey(Fields[current - 1], LastEvent);
                if (LastEvent.scanCode == ScanDown && current < 3) MoveFocus(current, current + 1);
                else if (LastEvent.scanCode == ScanUp && current > 1) MoveFocus(current, current - 1);
            }
        } while (LastEvent.charCode != Esc && result != 1 && result != 2);
        if (result == 2) break;
        if (IsFullFolderPath(Fields[2].text)) {
            std::string problem = UnusableFolderProblem(TypedFolderName(Fields[2].text));
            if (problem.empty()) break;
            LogLine("the folder cannot be used: " + FileNameUtf8(TypedFolderName(Fields[2].text)) + " (" + problem + ")");
        }
        // Nothing is made or written for a folder that is not a full path;
        // the user corrects it in place.
        InstallerBox(100, 100, "Khong the tao thu muc", "Error", BoxOk);
        result = 0;
        MoveFocus(current, 3);
    }
    ResetTextButtons();
    ClearZones();

    DestDir = TypedFolderName(Fields[2].text);
    UserNameText = Fields[0].text;
    UserPlaceText = Fields[1].text;
    if (result == 2) {
        StopGraphics();
        EndRun(ExitCancelled);
        return;
    }
    // Paths are not cut at 255 bytes: a cut path would name another file.
    if (DestDir.empty() || DestDir.back() != '\\') DestDir += '\\';
    RemoveEarlierCopyElsewhere(DestDir);
    if (!CreateFolderPath(DestDir)) InstallerBox(100, 100, "Khong the tao thu muc", "Error", BoxOk);
    SaveUserDetails();
    DestDir.pop_back();
}

void ResetUserDetailsPage() {
    UserNameText.clear();
    UserPlaceText.clear();
    for (InputField& f : Fields) f = InputField{};
    Offered = OfferedDetails{};
}
