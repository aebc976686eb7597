#include "installer/run_log.h"

#include "codec/vn_codepage.h"
#include "platform/files.h"
#include "platform/run_observer.h"

namespace {

bool Open = false;
FileHandle Log;
void (*EarlierBoxAnswered)(const std::string&, const std::string&, std::uint8_t) = nullptr;
void (*EarlierExiting)(int) = nullptr;

const char* AnswerName(std::uint8_t answer) {
    switch (answer) {
    case 1: return "Ok";
    case 2: return "Yes";
    case 4: return "Retry";
    case 8: return "No";
    case 16: return "Cancel";
    default: return "?";
    }
}

void BoxAnswered(const std::string& title, const std::string& text, std::uint8_t answer) {
    LogLine("box \"" + LogText(title) + "\" \"" + LogText(text) + "\" -> " + AnswerName(answer));
    if (EarlierBoxAnswered != nullptr) EarlierBoxAnswered(title, text, answer);
}

void Exiting(int code) {
    LogLine("end: exit code " + std::to_string(code));
    if (EarlierExiting != nullptr) EarlierExiting(code);
}

}  // namespace

bool OpenRunLog(const std::string& path) {
    // The log's name comes from the command line, in UTF-8, whatever the
    // media's names are.
    const bool utf8 = FileNamesUtf8;
    FileNamesUtf8 = true;
    Open = TryOpenForAppend(Log, path);
    FileNamesUtf8 = utf8;
    if (!Open) return false;
    EarlierBoxAnswered = Observer.boxAnswered;
    Observer.boxAnswered = BoxAnswered;
    EarlierExiting = Observer.exiting;
    Observer.exiting = Exiting;
    return true;
}

bool RunLogOpen() { return Open; }

void LogLine(const std::string& line) {
    if (!Open) return;
    std::string text;
    for (char c : line) {
        // One event a line, whatever a value holds.
        if (c == '\r' || c == '\n') text += " / ";
        else text += c;
    }
    text += "\r\n";
    // A log that fails part way must not end the install.
    if (Log.fp == nullptr || std::fwrite(text.data(), 1, text.size(), Log.fp) != text.size() || std::fflush(Log.fp) != 0) {
        DiscardFile(Log);
        Open = false;
    }
}

std::string LogText(const std::string& fontBytes) {
    std::string out;
    for (char c : fontBytes) {
        if (c == '\r') out += " / ";
        else out += c;
    }
    return FontBytesToUtf8(out);
}

void LogRunTimeError(const std::string& line) { LogLine(line); }

void ResetRunLog() {
    if (Open) DiscardFile(Log);
    Log = FileHandle{};
    Open = false;
    if (Observer.boxAnswered == BoxAnswered) Observer.boxAnswered = EarlierBoxAnswered;
    EarlierBoxAnswered = nullptr;
    if (Observer.exiting == Exiting) Observer.exiting = EarlierExiting;
    EarlierExiting = nullptr;
}
