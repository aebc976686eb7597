#include "installer/silent_install.h"

#include "codec/packed_file.h"
#include "installer/exit_codes.h"
#include "installer/install_list.h"
#include "installer/install_log.h"
#include "installer/installer_state.h"
#include "installer/media_checksums.h"
#include "installer/pages/pages.h"
#include "installer/run_log.h"
#include "installer/upgrade.h"
#include "platform/files.h"

int RunSilentInstall() {
    // The folder, as the user details page makes it.
    DestDir += '\\';
    RemoveEarlierCopyElsewhere(DestDir);
    if (!CreateFolderPath(DestDir)) {
        LogLine("the folder cannot be made: " + FileNameUtf8(DestDir) + " (" + FileErrorText() + ")");
        return ExitFailed;
    }
    SaveUserDetails();
    DestDir.pop_back();

    // The copy, as the copy page does it, without its pictures and pacing.
    InstallList list;
    OpenInstallList(list);
    std::string entry;
    bool more = NextListEntry(list, entry);
    const bool damaged = !LoadMediaChecksums();
    bool stopped = false, restart = false;
    int affected = 0;
    while (more && !damaged) {
        ExpectChecksumOf(entry);
        UnpackFile(entry, DestDir);
        if (LastUnpack == UnpackMissing || LastUnpack == UnpackDamaged) ++affected;
        restart = restart || PackedFileAtRestart;
        if (PackedFileStopped) {
            stopped = true;
            break;
        }
        more = NextListEntry(list, entry);
    }
    CloseInstallList(list);
    // Only a copy that went to its end settles the upgrade: one cut short
    // keeps the record of everything on disk, old and new.
    if (!stopped && !damaged) SettleUpgrade();
    FinishInstallRecord();
    if (UsersCopiesKept() > 0) LogLine(std::to_string(UsersCopiesKept()) + " copies of your changed files kept");
    if (damaged) LogLine("nothing installed: the checksum list is damaged");
    if (affected > 0) LogLine(std::to_string(affected) + " file(s) damaged or missing: the installation is incomplete");
    if (stopped) LogLine("the copy stopped at " + FileNameUtf8(entry));
    if (damaged || affected > 0 || stopped || SilentProblem) return ExitFailed;
    return restart ? ExitRestartNeeded : ExitDone;
}
