// The copy page: every packed file of the install list unpacked into
// DestDir, with a status line, a progress bar, a slide show paced at one
// picture in 10 seconds, a Cancel button and the result box.
#include "installer/pages/pages.h"
#include "installer/installer_box.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "graphics/img_picture.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/message_box.h"
#include "gui/pointer.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/run_observer.h"
#include "platform/rounding.h"
#include "installer/exit_codes.h"
#include "installer/file_names.h"
#include "installer/setup_driver.h"
#include "installer/slide_show.h"
#include "installer/install_list.h"
#include "installer/install_log.h"
#include "installer/installer_state.h"
#include "codec/packed_file.h"
#include "installer/media_checksums.h"
#include "installer/pages/install_end.h"
#include "installer/product.h"
#include "installer/upgrade.h"

namespace {

const char* const CopyLines[3] = {
    // Bây giờ chương trình đang chép các file
    "B\xA1y gi\xEA ch\xA5\xA4ng tr\xD7nh \xA6\x61ng ch\xD0p c\xAA\x63 file",
    // để bạn có thể sử dụng chương trình
    "\xA6\xD3 b\xABn c\xE3 th\xD3 s\xF6 d\xF4ng ch\xA5\xA4ng tr\xD7nh",
    // Click cancel nếu bạn muốn hủy bỏ
    "Click cancel n\xD5u b\xABn mu\xE8n h\xF1y b\xE1",
};
// Trình cài đặt bị hủy bỏ bởi người dùng
const char* const CancelledText = "Tr\xD7nh c\xA7i \xA6\xB5t b\xDE h\xF1y b\xE1 b\xEBi ng\xA5\xEAi d\xEFng";
// Cài đặt thành công. / Now enjoy...
const char* const SuccessText = "C\xA7i \xA6\xB5t th\xA7nh c\xA3ng.\rNow enjoy...";

constexpr std::int64_t SlideSeconds = 10;

std::string PictureName(int n) { return Product.slides[static_cast<std::size_t>(n - 1)]; }

void ShowProgress(double fraction) {
    std::int64_t w = RoundHalfEven(fraction * 380);
    if (w > 0) FillBoxColor(380, 490, static_cast<std::int16_t>(380 + w), 510, ColorBlue);
}

void ClearProgress() { FillBoxColor(380, 490, 760, 510, ColorFormFace); }

void ShowPicture(int n) {
    HidePointer();
    DrawGif(50, 50, PictureName(n));
}

}  // namespace

void ShowStatus(const std::string& text) {
    FillBoxColor(390, 470, 760, 485, ColorFormFace);
    DrawTextBuiltin(390, 470, text, ColorBlack);
}

namespace {

// The name the user knows: the one the file installs as, stored in its
// packed file ("HocToan.exe", "docs\guide\intro.txt"), not the packed
// name of the list ("HocToan.exZ"). A file that does not open or read, or
// whose stored name would not install, is named as the list has it; its
// box comes with the unpacking.
std::string InstalledName(const std::string& entry) {
    std::string stored;
    std::int32_t size = 0;
    if (ReadPackedHeader(entry, stored, size) != PackedHeaderOk || !IsSafeStoredName(stored)) return entry;
    return stored;
}

// A name with letters beyond ASCII (UTF-8 media only) is drawn in the
// loaded font, which has the Vietnamese ones. A path too long for the
// status line shows its end: drawn whole it would run past the line, and
// the next, shorter one would not clear it.
void ShowCopying(const std::string& entry) {
    constexpr std::size_t Cells = (760 - 390 + 1) / 8;
    const std::string name = InstalledName(entry);
    std::string shown = ShownFileName(name);
    std::string text = "Copying: " + shown;
    if (text.size() > Cells) text = "Copying: ..." + shown.substr(shown.size() - (Cells - 12));
    if (shown == name) return ShowStatus(text);
    FillBoxColor(390, 470, 760, 485, ColorFormFace);
    DrawText(390, 470, text, ColorBlack);
}

}  // namespace

void CopyFilesPage() {
    HidePointer();
    SetFillColor(ColorDesktop);
    FillBox(0, 0, ScreenMaxX(), ScreenMaxY());
    DrawForm(360, 360, 780, 560, "Copy files");
    DrawImgFile(380, 400, 48, 48, "Copy.img", 0, 0);
    for (int i = 0; i < 3; ++i) DrawText(440, static_cast<std::int16_t>(400 + 20 * i), CopyLines[i], ColorBlue);
    ClearProgress();
    ShowStatus("copying: main.exe");
    DrawRectColor(378, 488, 762, 512, ColorBlue);
    ResetTextButtons();
    AddTextButton(530, 520, "Cancel", 2, 27);
    CancelButtonId = 2;

    int lastPicture = 1, presentedPicture = 0;
    FillBoxColor(45, 45, 550, 350, ColorWhite);
    DrawRectColor(45, 45, 550, 350, ColorBlack);
    ShowPicture(1);
    std::int64_t nextPictureTime = NowSeconds() + SlideSeconds;
    const int PictureCount = static_cast<int>(Product.slides.size());

    InstallList list;
    OpenInstallList(list);
    std::string entry;
    bool more = NextListEntry(list, entry);
    // Media with a damaged checksum list install nothing: its box, then
    // the incomplete end for every file of the list.
    bool damaged = !LoadMediaChecksums();
    int affected = 0;
    if (damaged) {
        for (; more; more = NextListEntry(list, entry)) ++affected;
    }
    std::int32_t total = damaged ? 0 : CountListTotal();
    std::int64_t done = 0;
    while (more) {
        ShowCopying(entry);
        // The page and its first picture on the screen before the first
        // file, which may take long or step the show on at once.
        if (presentedPicture == 0) {
            PresentFrame();
            NoteSlideShown(presentedPicture = 1, PictureName(1));
        }
        ExpectChecksumOf(entry);
        UnpackFile(entry, DestDir);
        CancelRequested = PackedFileStopped;
        // Checked media vouch for every file: one missing or damaged is
        // an installation that is not complete.
        if (MediaChecked() && (LastUnpack == UnpackMissing || LastUnpack == UnpackDamaged)) ++affected;
        done += FileSizeInRecords(entry);
        // With nothing to count (every entry missing or under 128 bytes)
        // the bar and the picture stay as they are.
        if (total > 0) {
            double fraction = static_cast<double>(done) / total;
            if (fraction > 1) fraction = 1;  // a file that grew since it was counted
            ShowProgress(fraction);
            int picture = SlideForShare(done, total, PictureCount);
            if (picture > 0 && picture != lastPicture && picture <= PictureCount) {
                while (NowSeconds() < nextPictureTime) {
                    WakeWithinMs(MsUntilSecond(nextPictureTime));
                    PollEvent();
                }
                nextPictureTime = NowSeconds() + SlideSeconds;
                lastPicture = picture;
                ShowPicture(picture);
            }
        }
        PresentFrame();
        // A runner waits for each picture once it is on the screen.
        if (lastPicture != presentedPicture) NoteSlideShown(presentedPicture = lastPicture, PictureName(lastPicture));
        more = NextListEntry(list, entry);
        if (CancelRequested) break;
    }
    CloseInstallList(list);
    // Only a copy that went to its end settles the upgrade: one cut short
    // keeps the record of everything on disk, old and new.
    if (!CancelRequested && !damaged) SettleUpgrade();
    FinishInstallRecord();
    if (CancelRequested) {
        InstallerBox(200, 200, CancelledText, "Setup error", BoxOk);
        SetRunExitCode(CopyFailed ? ExitFailed : ExitCancelled);
    } else if (damaged || affected > 0) {
        EndIncomplete(affected, damaged);
    } else {
        std::string upgraded = UpgradeEndLines();
        InstallerBox(200, 200, upgraded.empty() ? std::string(SuccessText) : std::string(SuccessText) + "\r" + upgraded,
                     "Installation successful", BoxOk);
    }
    ResetTextButtons();
    ClearZones();
}
