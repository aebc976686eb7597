#include "installer/shortcut.h"

#include "gui/message_box.h"
#include "platform/files.h"
#include "platform/short_string.h"
#include "platform/staged_file.h"
#include "platform/engine.h"
#include "installer/install_log.h"
#include "installer/installer_state.h"

#include <array>
#include <cstring>
#include <vector>

const char* const ShortcutNotMadeText = "Khong the tao Shortcut tren Windows desktop";

namespace {

void PutString(std::uint8_t* t, int at, const char* s) { std::memcpy(t + at, s, std::strlen(s) + 1); }

void PutWord(std::uint8_t* t, int at, std::uint16_t w) {
    t[at] = static_cast<std::uint8_t>(w & 0xFF);
    t[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

using PifBytes = std::array<std::uint8_t, ShortcutSize>;

PifBytes BuildTemplate() {
    PifBytes pif{};
    std::uint8_t* t = pif.data();
    // The DOS part.
    t[0x001] = 0x78;  // checksum byte, kept as it is after patching
    std::memcpy(t + 0x002, "KELMIRA                       ", 30);
    PutWord(t, 0x020, 0x0280);
    PutString(t, 0x024, "F:\\BMP\\KELMIRA.EXE");
    PutString(t, 0x065, "F:\\BMP");
    t[0x0E6] = 0x01;
    t[0x0E8] = 0xFF;
    t[0x0E9] = 0x19;
    t[0x0EA] = 0x50;
    PutWord(t, 0x0ED, 0x0007);
    // Section headers with the data of the two extensions.
    PutString(t, 0x171, "MICROSOFT PIFEX");
    PutWord(t, 0x181, 0x0187);
    PutWord(t, 0x183, 0x0000);
    PutWord(t, 0x185, 0x0171);
    PutString(t, 0x187, "WINDOWS 386 3.0");
    PutWord(t, 0x197, 0x0205);
    PutWord(t, 0x199, 0x019D);
    PutWord(t, 0x19B, 0x0068);
    PutWord(t, 0x19D, 0x0280);
    PutWord(t, 0x1A1, 0x0064);
    PutWord(t, 0x1A3, 0x0032);
    PutWord(t, 0x1A5, 0xFFFF);
    PutWord(t, 0x1A9, 0xFFFF);
    t[0x1AD] = 0x02;
    t[0x1AE] = 0x10;
    t[0x1AF] = 0x02;
    t[0x1B0] = 0x00;
    PutWord(t, 0x1B1, 0x001F);
    PutString(t, 0x205, "WINDOWS VMM 4.0");
    PutWord(t, 0x215, 0xFFFF);
    PutWord(t, 0x217, 0x021B);
    PutWord(t, 0x219, 0x01AC);
    PutString(t, 0x273, "PIFMGR.DLL");
    const std::pair<int, std::uint8_t> bytes[] = {
        {0x2C5, 0x02}, {0x2D1, 0x32}, {0x2D3, 0x01}, {0x2DF, 0x01}, {0x2E3, 0x05}, {0x2E5, 0x19},
        {0x2E7, 0x03}, {0x2E9, 0xC8}, {0x2EB, 0xE8}, {0x2EC, 0x03}, {0x2ED, 0x02}, {0x2EF, 0x0A},
        {0x2F1, 0x01}, {0x2F9, 0x1C}, {0x347, 0x03}, {0x357, 0x16}, {0x3C5, 0x01}};
    for (const auto& [at, value] : bytes) t[at] = value;
    PutString(t, 0x305, "Terminal");
    PutString(t, 0x325, "Lucida Console");
    return pif;
}

const PifBytes Template = BuildTemplate();

// The string's bytes and one NUL; the rest of the field keeps its bytes.
void PatchField(PifBytes& pif, int at, const std::string& value) {
    std::memcpy(pif.data() + at, value.data(), value.size());
    pif[at + value.size()] = 0;
}

bool Fits(const std::string& value, int width) { return value.size() + 1 <= static_cast<std::size_t>(width); }

}  // namespace

const std::uint8_t* const ShortcutTemplate = Template.data();

bool WriteShortcut(const std::string& pifPath, const std::string& title, const std::string& program,
                   const std::string& workDir, const std::string& icon, bool closeOnExit,
                   std::uint8_t runMode, bool fullScreen) {
    if (pifPath.empty() || pifPath.size() > MaxShortString) return false;
    if (!Fits(program, PifProgramWidth) || !Fits(workDir, PifWorkDirWidth) || !Fits(icon, PifIconWidth))
        return false;

    StagedFile out;
    if (!BeginStaged(out, pifPath)) return false;

    // Each shortcut starts from the template as the program holds it.
    PifBytes pif = Template;
    PatchField(pif, PifTitleAt, title.substr(0, PifTitleWidth - 1));
    PatchField(pif, PifProgramAt, program);
    PatchField(pif, PifWorkDirAt, workDir);
    if (!icon.empty()) PatchField(pif, PifIconAt, icon);
    pif[PifCloseFlagAt] = closeOnExit ? 0x10 : 0x00;
    switch (runMode) {
    case 1: pif[PifRunModeAt] = 0x22; break;
    case 2: pif[PifRunModeAt] = 0x12; break;
    case 3: pif[PifRunModeAt] = 0x02; break;
    default: break;
    }
    pif[PifWinFlagsAt] = fullScreen ? 0x0A : 0x02;
    pif[PifFullScreenAt] = fullScreen ? 0x01 : 0x00;

    WriteBlock(out.file, pif.data(), pif.size());
    return CommitStaged(out);
}

void CreateDesktopShortcut() {
    std::string base = EnvironmentValue("USERPROFILE");
    if (base.empty()) base = EnvironmentValue("wIndir");
    bool made = base.size() <= MaxShortString &&
                WriteShortcut(base + "\\desktop\\mavo.pif", "Norvalestudia", DestDir + "mavo.exe", DestDir,
                              DestDir + "mavo.ico", true, 2, false);
    if (made) RecordShortcut(FileNameUtf8(base + "\\desktop\\mavo.pif"));
    if (!made) MessageBox(100, 140, ShortcutNotMadeText, "Error", BoxOk);
}
