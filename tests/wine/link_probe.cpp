// The shell side of the installer on a real Windows (Wine): started from
// another folder, it makes its own folder the current one; it writes
// link_probe.log there with the shell's folders, then a shell link into a
// folder with Vietnamese letters, to a target whose letters the system's
// code page has, through the wide-character calls.
#include "installer/shell_link.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "platform/shell_folders.h"

#include <cstdio>
#include <string>

int main() {
    EnterProgramFolder();
    std::FILE* log = std::fopen("link_probe.log", "wb");
    if (log == nullptr) return 2;
    std::fprintf(log, "desktop %s\n", ShellFolderPath(ShellDesktop).c_str());
    std::fprintf(log, "programs %s\n", ShellFolderPath(ShellPrograms).c_str());
    std::fprintf(log, "localappdata %s\n", ShellFolderPath(ShellLocalAppData).c_str());

    ShellLinkFields link{"C:\\Café\\mavo.exe", "C:\\Café", "C:\\Café\\mavo.exe", "MAVO"};
    std::string inCodePage;
    bool fits = FileNameInCodePage(link.target, inCodePage);
    if (fits) link.targetInCodePage = inCodePage;
    std::fprintf(log, "code page %s:", fits ? "has it" : "lacks it");
    for (unsigned char c : inCodePage) std::fprintf(log, " %02X", c);
    std::string none;
    std::fprintf(log, "\nvietnamese in the code page: %s\n",
                 FileNameInCodePage("C:\\Nguyễn", none) ? "yes (wrong)" : "no");
    bool written = WriteShellLink("C:\\Người dùng\\MAVO.lnk", link);
    std::fprintf(log, "link %s\n", written ? "written" : "not written");
    std::fprintf(log, "file names utf8 after: %d\n", FileNamesUtf8 ? 1 : 0);
    std::fprintf(log, "end\n");
    std::fclose(log);
    return written ? 0 : 1;
}
