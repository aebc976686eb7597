#include "installer/pages/install_end.h"
#include "installer/installer_box.h"

#include "gui/message_box.h"
#include "installer/setup_driver.h"
#include "platform/short_string.h"

const char* const IncompleteTitle = "Installation incomplete";

namespace {

// Cài đặt chưa xong:
const char* const NotDone = "C\xA7i \xA6\xB5t ch\xA5" "a xong: ";
// file bị hỏng hoặc thiếu.
const char* const FilesBad = " file b\xDE h\xE1ng ho\xB5" "c thi\xD5u.";
// setup.crc bị hỏng,
const char* const ListBad = "setup.crc b\xDE h\xE1ng,";
// file chưa chép.
const char* const NotCopied = " file ch\xA5" "a ch\xD0p.";

}  // namespace

std::string IncompleteText(int files, bool listDamaged) {
    std::string n = std::to_string(files);
    // Only the English noun follows the count: 1 gives "1 file", while 0 and 3 give "0 files" and
    // "3 files".
    std::string english = n + (files == 1 ? " file" : " files");
    // With a damaged list the count stands for files not copied; otherwise it stands for files
    // damaged or missing.
    if (listDamaged)
        return Join255({NotDone, ListBad, "\r", n, NotCopied, "\rInstallation incomplete: setup.crc is damaged,\r",
                        english, " not installed."});
    return Join255({NotDone, n, FilesBad, "\rInstallation incomplete:\r", english, " damaged or missing."});
}

void EndIncomplete(int files, bool listDamaged) {
    InstallerBox(200, 200, IncompleteText(files, listDamaged), IncompleteTitle, BoxOk);
    SetRunExitCode(IncompleteExitCode);
}
