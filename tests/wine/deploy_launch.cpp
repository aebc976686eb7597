// Starts a program as a deployment tool does: the whole command line as
// one string to CreateProcessW, no shell, no window of its own; waits and
// hands back the exit code. With --watch it reports, while it waits, every
// visible top-level window of the program or of the processes it started,
// and every change of the display mode, so a test can tell a silent run
// from one that showed something.
//
//   deploy_launch.exe [--watch] [--timeout SEC] -- "<whole command line>"
//
// After "--" one argument is the command line (decoded as Windows decodes
// arguments); several are taken as they stand on our own command line.
// Prints `window "TITLE" CLASS` and `display WxHxBPP` once each when first
// seen, `windows: none` at the end when no window was seen (with --watch),
// then `exit N`, and exits with N. `timeout` and exit 124 when the program
// has not ended within SEC seconds (it is then ended); exit 125 for bad
// arguments or a program that cannot be started.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Argument {
    std::wstring text;    // decoded
    std::size_t start;    // where it begins on the command line
};

// The command line split as the C runtime splits it: backslashes are
// literal unless they precede a quote, 2n of them before a quote give n
// and the quote toggles quoting, 2n+1 give n and a literal quote; "" inside
// quotes is a literal quote.
std::vector<Argument> SplitCommandLine(const std::wstring& line) {
    std::vector<Argument> out;
    std::size_t i = 0;
    // The program's name: up to the next space, or between quotes.
    if (i < line.size() && line[i] == L'"') {
        i = line.find(L'"', 1);
        i = i == std::wstring::npos ? line.size() : i + 1;
    }
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
    for (;;) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= line.size()) break;
        Argument arg{L"", i};
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                arg.text.append(slashes / 2, L'\\');
                if (slashes % 2 == 1) {
                    arg.text += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg.text += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.text.append(slashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) arg.text += line[i++];
            }
        }
        out.push_back(arg);
    }
    return out;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The process and every process below it, as the system lists them now.
std::set<DWORD> ProcessTree(DWORD root) {
    std::set<DWORD> tree{root};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return tree;
    std::vector<std::pair<DWORD, DWORD>> links;  // (process, parent)
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        links.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    CloseHandle(snapshot);
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [process, parent] : links)
            if (process != parent && tree.count(parent) != 0 && tree.insert(process).second) grew = true;
    }
    return tree;
}

struct Watch {
    std::set<DWORD> processes;
    std::set<HWND> seenWindows;
    std::vector<std::string> seenModes;
    std::string startMode;
};

BOOL CALLBACK NoteWindow(HWND window, LPARAM data) {
    Watch& watch = *reinterpret_cast<Watch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (watch.processes.count(process) == 0 || !IsWindowVisible(window)) return TRUE;
    if (!watch.seenWindows.insert(window).second) return TRUE;
    wchar_t title[512] = {}, name[256] = {};
    GetWindowTextW(window, title, 512);
    GetClassNameW(window, name, 256);
    Say("window \"" + Utf8(title) + "\" " + Utf8(name));
    return TRUE;
}

std::string DisplayMode() {
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return "";
    return std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "x" +
           std::to_string(mode.dmBitsPerPel);
}

void Look(Watch& watch, DWORD child) {
    watch.processes = ProcessTree(child);
    EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&watch));
    std::string mode = DisplayMode();
    if (mode.empty() || mode == watch.startMode) return;
    for (const std::string& seen : watch.seenModes)
        if (seen == mode) return;
    watch.seenModes.push_back(mode);
    Say("display " + mode);
}

int Usage() {
    std::fputs("usage: deploy_launch.exe [--watch] [--timeout SEC] -- \"<whole command line>\"\n", stderr);
    return 125;
}

}  // namespace

int main() {
    const std::wstring line = GetCommandLineW();
    std::vector<Argument> args = SplitCommandLine(line);
    bool watching = false;
    long timeoutSeconds = -1;
    std::size_t i = 0;
    for (; i < args.size() && args[i].text != L"--"; ++i) {
        if (args[i].text == L"--watch") {
            watching = true;
        } else if (args[i].text == L"--timeout" && i + 1 < args.size()) {
            wchar_t* end = nullptr;
            timeoutSeconds = std::wcstol(args[++i].text.c_str(), &end, 10);
            if (end == nullptr || *end != 0 || timeoutSeconds < 1) return Usage();
        } else {
            return Usage();
        }
    }
    if (i + 1 >= args.size()) return Usage();
    std::wstring command = i + 2 == args.size() ? args[i + 1].text : line.substr(args[i + 1].start);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> writable(command.begin(), command.end());
    writable.push_back(0);
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "deploy_launch: cannot start %s: Windows error %lu\n", Utf8(command).c_str(),
                     GetLastError());
        return 125;
    }
    CloseHandle(process.hThread);

    Watch watch;
    watch.startMode = DisplayMode();
    const DWORD started = GetTickCount();
    bool ended = false;
    while (!ended) {
        DWORD slice = watching ? 20 : 1000;
        ended = WaitForSingleObject(process.hProcess, slice) == WAIT_OBJECT_0;
        if (watching) Look(watch, process.dwProcessId);
        if (!ended && timeoutSeconds > 0 && GetTickCount() - started >= static_cast<DWORD>(timeoutSeconds) * 1000) {
            TerminateProcess(process.hProcess, 124);
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
            Say("timeout");
            return 124;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (watching && watch.seenWindows.empty()) Say("windows: none");
    Say("exit " + std::to_string(code));
    return static_cast<int>(code);
}
