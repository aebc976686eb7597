// A whole run of the installer in this process on the sim device, with
// input given page by page: a script (in mavo-sim's commands) is loaded
// as each page starts, and another as each of the installer's own message
// boxes opens. The events are recorded as mavo-sim prints them. Header
// only, so that fuzz targets and benchmarks use it too.
#pragma once

#include "graphics/drawing.h"
#include "gui/desktop_shell.h"
#include "gui/events.h"
#include "installer/run_state.h"
#include "installer/setup_driver.h"
#include "platform/byte_escape.h"
#include "platform/engine.h"
#include "platform/file_faults.h"
#include "platform/host_window_proc.h"
#include "platform/presentation.h"
#include "platform/run_observer.h"
#include "platform/standin/shell_standin.h"
#include "platform/standin/sim_device.h"
#include "platform/surface.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace setuprun {

struct Options {
    std::filesystem::path media;   // the folder the installer starts in
    std::filesystem::path driveC;  // what C: stands for
    // A script loaded when the page of that name starts.
    std::map<std::string, std::string> pageScripts;
    // Called when the page of that name starts, before its script.
    std::map<std::string, std::function<void()>> pageActions;
    // Each event is also written to standard error as it happens (death
    // tests see only what the child wrote).
    bool echoEvents = false;
    // Scripts for the installer's own boxes, in the order they open; a box
    // beyond the list is answered by defaultBoxScript.
    std::vector<std::string> boxScripts;
    std::string defaultBoxScript = "wait 30\nkeydown Enter\nwait 40\nkeyup Enter\n";
    // False: a box leaves the running script alone.
    bool boxesTakeScripts = true;
    std::vector<std::pair<std::string, std::string>> env;
    // The folders the shell reports, where not its default below
    // USERPROFILE; "" for none.
    std::map<ShellFolder, std::string> shellFolders;
    // Virtual milliseconds without input, once a script has ended, after
    // which the run is stuck; onStall decides what then happens (by
    // default the test process ends with code 99 and the events so far).
    unsigned stallMs = 120000;
    std::function<void()> onStall;
    // Called for each "shot NAME" line of a script.
    std::function<void(const std::string&)> onShot;
};

struct Result {
    int exitCode = -1;
    std::vector<std::string> events;  // "page NAME", "msgbox \"T\" \"X\" -> Ok"
    std::vector<std::string> titles;  // titles of the installer's boxes, in order
};

// Script pieces. The window procedure keeps a key only while it is held
// and a button only while it is down, so every press spans a few polls.
inline std::string Press(const std::string& key, int holdMs = 40) {
    return "keydown " + key + "\nwait " + std::to_string(holdMs) + "\nkeyup " + key + "\nwait 40\n";
}
inline std::string Type(const std::string& text) {
    std::string s;
    for (char c : text) s += c == ' ' ? Press("Space") : Press(std::string(1, c));
    return s;
}
inline std::string ClickAt(int x, int y, int holdMs = 60) {
    std::string at = std::to_string(x) + " " + std::to_string(y);
    return "move " + at + "\nwait 40\ndown " + at + "\nwait " + std::to_string(holdMs) + "\nup " + at + "\nwait 40\n";
}

inline std::string Quote(const std::string& s) { return "\"" + EscapeBytes(s) + "\""; }

inline const char* AnswerName(std::uint8_t a) {
    return a == 2 ? "Yes" : a == 4 ? "Retry" : a == 8 ? "No" : a == 16 ? "Cancel" : "Ok";
}

namespace detail {
inline Options* Current = nullptr;
inline Result* Out = nullptr;
inline std::size_t BoxesSeen = 0;

inline void Load(const std::string& script) {
    std::string error;
    if (!sim::LoadScript(script, error)) {
        std::fprintf(stderr, "setuprun: bad script: %s\n", error.c_str());
        std::_Exit(98);
    }
}

inline void Add(const std::string& event) {
    Out->events.push_back(event);
    if (Current->echoEvents) {
        std::fprintf(stderr, "%s\n", event.c_str());
        std::fflush(stderr);
    }
}

inline void Dump() {
    for (const std::string& e : Out->events) std::fprintf(stderr, "  %s\n", e.c_str());
}
}  // namespace detail

// A fresh device and program state, as at program start.
inline void ResetEngineState() {
    sim::Reset();
    StandInResetShellFolders();
    sim::SetPageNames(SetupPageNames());
    ResetForRun();
}

// Runs RunSetup in options.media and returns with the result; the working
// folder is put back afterwards.
inline Result Run(Options options) {
    Result result;
    ResetEngineState();
    StandInSetDriveFolder('C', options.driveC.string().c_str());
    for (const auto& [name, value] : options.env) sim::SetEnvironment(name, value);
    for (const auto& [which, path] : options.shellFolders) StandInSetShellFolder(which, path.c_str());
    detail::Current = &options;
    detail::Out = &result;
    detail::BoxesSeen = 0;
    Observer.pageStarted = [](const char* name) {
        detail::Add(std::string("page ") + name);
        auto action = detail::Current->pageActions.find(name);
        if (action != detail::Current->pageActions.end()) action->second();
        auto it = detail::Current->pageScripts.find(name);
        if (it != detail::Current->pageScripts.end()) detail::Load(it->second);
    };
    Observer.boxShown = [](const std::string& title, const std::string&) {
        std::size_t n = detail::BoxesSeen++;
        detail::Out->titles.push_back(title);
        const Options& o = *detail::Current;
        if (!o.boxesTakeScripts) return;
        // The box's script takes the place of what was left of the page's:
        // a button still held from the click that opened the box is let go
        // first, where the pointer is.
        std::string release = "up " + std::to_string(PointerX < 0 ? 0 : PointerX) + " " +
                              std::to_string(PointerY < 0 ? 0 : PointerY) + "\n";
        detail::Load(release + (n < o.boxScripts.size() ? o.boxScripts[n] : o.defaultBoxScript));
    };
    Observer.boxAnswered = [](const std::string& title, const std::string& text, std::uint8_t answer) {
        detail::Add("msgbox " + Quote(title) + " " + Quote(text) + " -> " + AnswerName(answer));
    };
    sim::SetStallHandler(options.stallMs, [] {
        if (detail::Current->onStall) {
            detail::Current->onStall();
            return;
        }
        std::fprintf(stderr, "setuprun: the installer waits for input that never comes; events:\n");
        detail::Dump();
        std::fflush(stderr);
        std::_Exit(99);
    });

    if (options.onShot) sim::SetShotHandler(options.onShot);

    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(options.media);
    result.exitCode = RunSetup();
    std::filesystem::current_path(old);
    Observer = RunObserver{};
    detail::Current = nullptr;
    detail::Out = nullptr;
    return result;
}

}  // namespace setuprun
