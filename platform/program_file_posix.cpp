#include "platform/program_file.h"

#include "platform/files.h"
#include "platform/media_archive.h"
#include "platform/staged_file.h"

#include <ctime>

namespace {
std::string Program = "Setup.exe";
std::string Arguments;
}  // namespace

std::string OwnProgramPath() { return Program; }
std::string ProgramArguments() { return Arguments; }

bool CopyOwnProgram(const std::string& target) {
    StagedFile out;
    if (!BeginStaged(out, target)) return false;
    // A program that carries its media copies as the program alone.
    std::string alone;
    if (MediaMounted() && ProgramWithoutMedia(alone)) {
        WriteBlock(out.file, alone.data(), alone.size());
        return CommitStaged(out);
    }
    FileHandle in;
    if (MediaMounted()) {
        DropStaged(out);
        return false;
    }
    if (TryOpenForRead(in, Program)) {
        char buffer[65536];
        while (std::size_t n = ReadUpTo(in, buffer, sizeof buffer)) WriteBlock(out.file, buffer, n);
        CloseFile(in);
    } else {
        const char note[] = "MAVO uninstaller (the simulator runs it with mavo-sim --uninstall)\r\n";
        WriteBlock(out.file, note, sizeof note - 1);
    }
    return CommitStaged(out);
}

std::string LocalDateText() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// A file that is already gone counts as removed.
bool RemoveOwnProgramAfterExit(const std::string& path) { return TryRemoveFile(path) || !FileExists(path); }

void WipeAfterExit(const std::string&, const std::string&) {}

void SetStandInProgram(const std::string& path, const std::string& arguments) {
    Program = path;
    Arguments = arguments;
}

void ResetProgramFile() {
    Program = "Setup.exe";
    Arguments.clear();
}
