// What the parts of mavo-media share: messages, names, folders, the
// worker processes and the interrupt.
#pragma once

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mm {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Every message goes out through Say (Die and Warn too), one line, as
// Shown makes it: a name, value or path it quotes from the input cannot
// reach the terminal as anything but text.
void Say(std::FILE* to, const std::string& line);
// Another program's output, a line at a time.
void SayLines(std::FILE* to, const std::string& text);
[[noreturn]] void Die(const std::string& message);
void Warn(const std::string& message);
std::string Lower(std::string s);
// Text as it may be shown: printable ASCII and UTF-8 letters as they are,
// every other byte as \xNN (an ESC, a NUL, CR and LF among them, and the
// bytes of a character that does not show as a letter, U+202E).
std::string Shown(const std::string& s);
std::vector<std::string> ListFolder(const std::string& dir);
bool IsFile(const std::string& path);
std::string Absolute(const std::string& path);
int CoreCount();
// The whole file, false when it cannot be read.
bool ReadAll(const std::string& path, std::string& bytes);
// Removes a folder and everything below it, links not followed.
void RemoveTree(const std::string& path);

// The installer's own files that mavo-media ships, and the names a
// payload must not have because the installer reads or writes them.
extern const char* const RequiredAssets[20];
bool IsInstallerName(const std::string& name);
extern const char* const ListName;  // setup.inf
extern const char* const ListHeader1;

// The install list of a media folder: its entries up to "[end]".
struct InstallEntries {
    std::vector<std::string> entries;
    bool ours = false;    // its first line is the one mavo-media writes
    bool utf8 = false;    // ours, and line 2 says the names are UTF-8
    std::string problem;  // why it does not parse, empty when it does
};
InstallEntries ReadInstallEntries(const std::string& media);

// The payload as a tree (payload_tree.cpp): its files in name order, each
// with its path below the payload folder ("/") and the name it installs
// as ("\" between folders); its folders; what the installer could not
// install (links, special files, names Windows would not keep as written,
// names beyond ASCII that are not UTF-8).
struct PayloadFile {
    std::string path;
    std::string name;
    struct ::stat st;
};
struct PayloadTree {
    std::vector<PayloadFile> files;
    std::vector<std::string> folders;  // as installed, "\" between folders
    std::vector<std::string> problems;
};
PayloadTree WalkPayload(const std::string& dir);
std::string WindowsName(const std::string& path);  // "/" -> "\"
// A name as Windows compares it: letters of any script by their capitals.
std::string NameKey(const std::string& name);
std::string DiskPath(const std::string& name);     // "\" -> "/"
// Makes the folders of path ("/" between them) below root that are not
// there; false, with why, when one cannot be made.
bool MakeParents(const std::string& root, const std::string& path, std::string& why);
// Whether the folder inner (which need not exist yet) lies below outer.
bool IsInside(const std::string& inner, const std::string& outer);

// SIGINT, SIGTERM, SIGHUP and SIGPIPE set Interrupted; the code that
// waits sees it and ends the run cleanly.
extern volatile std::sig_atomic_t Interrupted;
void CatchInterrupts();
// Ends the program as the signal would have ended it.
[[noreturn]] void EndByInterrupt();
// While blocked, a signal waits until Unblock.
void BlockInterrupts();
void UnblockInterrupts();

// A worker's shared record, written by the worker and read by the parent.
struct WorkerSlot {
    volatile std::int64_t progress;  // bytes read so far
    std::uint32_t crc;
    char sha256[65];
    int outcome;
    std::int32_t size;
    std::int64_t packedSize;
    bool isStored;  // a stored file, not a packed one
    char stored[256];
    char message[512];  // empty when all went well
};

// Runs work(i, slot) for every i below count, each in a process of its
// own (the codec has one state a process), at most jobs at once. done(i,
// ok, slot) runs in this process as each ends; tick() every tenth of a
// second. A worker ends if this process goes. On an interrupt every worker
// is ended and waited for, and the call returns false.
bool RunWorkers(std::size_t count, int jobs, const std::function<void(std::size_t, WorkerSlot&)>& work,
                const std::function<void(std::size_t, bool, WorkerSlot&)>& done,
                const std::function<void(const std::vector<WorkerSlot*>&)>& tick);
// The guard's pipe: every worker and program it starts keeps it open, so
// that the guard sees its end only once none of them can still write.
extern int WorkerKeeps;

// Builds the media (main.cpp's default command).
int VerifyMain(const std::vector<std::string>& args);
int ListMain(const std::vector<std::string>& args);
// PNGs of the product's pages and boxes (preview.cpp).
int PreviewMain(const std::vector<std::string>& args);
// verify's checks of MEDIA, Setup.exe read from setup (MEDIA's own when
// empty), a line a check; the number of problems found.
int VerifyChecks(const std::string& media, const std::string& setup, const std::string& ca, bool requireSignature, int jobs,
                 int& packedFiles);
// verify's checks of one program, its signature required.
int VerifyProgram(const std::string& exe, const std::string& name, const std::string& ca);
// Signs media already built (sign.cpp).
int SignMain(const std::vector<std::string>& args);
// --timestamp-timeout's value: whole seconds from 1 to 600.
bool ParseTimeout(const std::string& text, int& seconds);

// Signing with osslsigncode.
std::string FindProgram(const std::string& name);
// Runs argv; its standard output goes to standard error (or nowhere when
// quiet); returns the exit code, -1 when it could not start. With a
// timeout (seconds), a program still running then is ended and the call
// returns RunTimedOut.
constexpr int RunTimedOut = -2;
int RunProgram(const std::vector<std::string>& argv, bool quiet, std::string* output = nullptr, int timeoutSeconds = 0);

}  // namespace mm
