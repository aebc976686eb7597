// The platform's deployment calls on Windows, one command a run, each
// printing what the call answered, for deploy_platform_test.sh to judge:
//
//   deploy_probe.exe rights                      administrator yes|no, localsystem yes|no
//   deploy_probe.exe folders                     NAME PATH for each shell folder
//   deploy_probe.exe registry user|machine KEY   writes, reads back and deletes KEY\Probe
//   deploy_probe.exe keep user|machine KEY       writes KEY and leaves it
//   deploy_probe.exe restart FROM TO             recorded yes|no
//   deploy_probe.exe lock NAME local|global RELEASE_FILE
//                                                taken (held until RELEASE_FILE exists) | busy
//   deploy_probe.exe files PATH                  what each handled operation says of PATH
//   deploy_probe.exe move FROM TO                the system's own answer to MoveFileExW
//   deploy_probe.exe elevate CODE                the run of itself with "child CODE"
//   deploy_probe.exe child CODE                  exits with CODE
//
// Names are UTF-8 (the file layer with FileNamesUtf8); arguments come from
// the wide command line.
#include "platform/files.h"
#include "platform/named_lock.h"
#include "platform/process_rights.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) {
        std::u16string w;
        for (const wchar_t* p = argv[i]; *p != 0; ++p) w += static_cast<char16_t>(*p);
        out.push_back(Utf16ToUtf8(w));
    }
    return out;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

std::string Outcome(bool ok) {
    return ok ? std::string("ok") : std::to_string(FileErrorCode()) + " " + FileErrorText();
}

RegistryHive HiveNamed(const std::string& name) { return name == "machine" ? RegistryMachine : RegistryUser; }

int Registry(const std::string& hive, const std::string& key, bool keep) {
    UseRegistryHive(HiveNamed(hive));
    Say(std::string("hive ") + (CurrentRegistryHive() == RegistryMachine ? "machine" : "user"));
    bool wrote = RegistrySetString(key, "DisplayName", "Học Toán") && RegistrySetNumber(key, "NoModify", 1);
    Say(std::string("written ") + YesNo(wrote));
    std::string text;
    std::uint32_t number = 0;
    if (RegistryGetString(key, "DisplayName", text)) Say("string " + text);
    if (RegistryGetNumber(key, "NoModify", number)) Say("number " + std::to_string(number));
    if (keep) return wrote ? 0 : 1;
    bool deleted = RegistryDeleteKey(key);
    Say(std::string("deleted ") + YesNo(deleted) + ", exists " + YesNo(RegistryKeyExists(key)));
    return wrote && deleted ? 0 : 1;
}

int Files(const std::string& path) {
    FileNamesUtf8 = true;
    FileHandle f;
    bool opened = TryOpenForRead(f, path);
    Say("read " + Outcome(opened));
    if (opened) DiscardFile(f);
    opened = TryOpenForAppend(f, path);
    Say("append " + Outcome(opened));
    if (opened) {
        WriteBlock(f, "+", 1);
        DiscardFile(f);
    }
    std::string temp;
    if (!TryCreateTemporary(f, FolderPart(path), temp)) {
        Say("temporary " + Outcome(false));
        return 1;
    }
    WriteBlock(f, "new", 3);
    CloseFile(f);
    bool replaced = TryReplaceFile(temp, path);
    Say("replace " + Outcome(replaced));
    if (!replaced) TryRemoveFile(temp);
    Say("remove " + Outcome(TryRemoveFile(path)));
    return 0;
}

int Lock(const std::string& name, const std::string& scope, const std::string& release) {
    if (!TakeNamedLock(name, scope == "global")) {
        Say("busy");
        return 1;
    }
    Say(std::string("taken, again ") + (TakeNamedLock(name, scope == "global") ? "taken" : "busy"));
    std::u16string w = Utf8ToUtf16(release);
    std::wstring releaseName(w.begin(), w.end());
    for (int i = 0; i < 120 * 20 && GetFileAttributesW(releaseName.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    ResetNamedLocks();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args = Arguments(argc, argv);
    const std::string command = args.size() > 1 ? args[1] : "";
    if (command == "rights" && args.size() == 2) {
        Say(std::string("administrator ") + YesNo(RunsAsAdministrator()));
        Say(std::string("localsystem ") + YesNo(RunsAsLocalSystem()));
        return 0;
    }
    if (command == "folders" && args.size() == 2) {
        const char* names[ShellFolderCount] = {"desktop",       "programs",      "localappdata",  "commondesktop",
                                               "commonprograms", "commonappdata", "programfilesx86"};
        for (int i = 0; i < ShellFolderCount; ++i) Say(std::string(names[i]) + " " + ShellFolderPath(ShellFolder(i)));
        return 0;
    }
    if ((command == "registry" || command == "keep") && args.size() == 4)
        return Registry(args[2], args[3], command == "keep");
    if (command == "restart" && args.size() == 4) {
        Say(std::string("recorded ") + YesNo(ReplaceFileAtRestart(args[2], args[3])));
        return 0;
    }
    if (command == "lock" && args.size() == 5) return Lock(args[2], args[3], args[4]);
    if (command == "files" && args.size() == 3) return Files(args[2]);
    if (command == "move" && args.size() == 4) {
        std::u16string from = Utf8ToUtf16(args[2]), to = Utf8ToUtf16(args[3]);
        bool moved = MoveFileExW(std::wstring(from.begin(), from.end()).c_str(),
                                 std::wstring(to.begin(), to.end()).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        Say(moved ? std::string("moved") : "error " + std::to_string(GetLastError()));
        return 0;
    }
    if (command == "elevate" && args.size() == 3) {
        int code = -1;
        ElevationResult r = RunElevatedAndWait("child " + args[2], code);
        Say(r == ElevationRan ? "ran, exit " + std::to_string(code) : r == ElevationDeclined ? "declined" : "failed");
        return 0;
    }
    if (command == "child" && args.size() == 3) {
        Say(std::string("child administrator ") + YesNo(RunsAsAdministrator()));
        return std::atoi(args[2].c_str());
    }
    std::fputs("usage: see the top of tests/wine/deploy_probe.cpp\n", stderr);
    return 64;
}
