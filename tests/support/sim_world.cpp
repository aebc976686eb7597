/*
 * Puts the sim device and program state back to their start for each test, and turns what a run
 * left in files and in the device's log into strings to compare. Both the exit hook and a failed
 * order check report through SimDump, so their text has one form.
 */
#include "tests/support/sim_world.h"

#include "installer/run_state.h"
#include "installer/setup_driver.h"
#include "platform/byte_escape.h"
#include "platform/standin/shell_standin.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

void ResetWorld() {
    sim::Reset();
    StandInResetShellFolders();
    sim::SetPageNames(SetupPageNames());
    ResetForRun();
}

void StartEngineForTest() {
    ResetWorld();
    InitRuntime();
    InitEngineCore();
    StartGraphics();
}

// Two tests running at once must not share a name, since the second call deletes the first one's
// files.
std::string FreshFolder(const std::string& name) {
    std::filesystem::path p = std::filesystem::path(MAVO_BINARY_DIR) / "test-work" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        files.push_back(e.path().lexically_relative(root).generic_string());
    // Directory iteration has no fixed order, so sorting makes the list comparable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadWholeFile(const std::string& path) {
    // A missing file gives the same "" as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    // Replaces old content; the parent folder must already exist.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SimDump() {
    std::string out = "log:";
    for (const std::string& e : sim::Log()) out += " " + e + " |";
    out += " boxes:";
    for (const sim::BoxRecord& b : sim::Boxes()) out += " [" + EscapeBytes(b.caption) + "|" + EscapeBytes(b.text) + "]";
    return out;
}

void DumpSimAtExit() {
    std::atexit([] {
        std::string d = SimDump();
        std::fprintf(stderr, "%s\n", d.c_str());
        std::fflush(stderr);
    });
}

::testing::AssertionResult LogInOrder(const std::vector<std::string>& prefixes) {
    int at = 0;
    for (const std::string& p : prefixes) {
        int found = sim::LogFind(p, at);
        if (found < 0) return ::testing::AssertionFailure() << "missing or out of order: " << p << "\n" << SimDump();
        // Searching on from the next entry makes a repeated prefix need a second match: found at
        // 4, the search resumes at 5.
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}
